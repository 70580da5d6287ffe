// Device-side conversion: the resampler, the sample formats, and the two data callbacks.
#include "audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vesperine {
namespace {

// Each row sets up the queue, position and ratio by hand, makes one call, then checks the frame
// and the state left behind. The output is a + pos * (b - a) over neighbouring frames; then pos
// grows by ratio and its whole part is dropped from the queue. At pos 0.75 the frames {0,1} and
// {4,5} give {3,4}; 0.75 + 0.5 = 1.25 drops one frame and leaves 0.25. At -0.5 the line is
// extended backwards: 3 - 0.5 * 2 = 2.
TEST(Resampler, NextFrameTable) {
  struct Case {
    const char* name;
    std::vector<StereoFrame> queue;
    double pos;
    double ratio;
    // Empty means no output, because interpolation needs a frame on both sides of the position. In
    // those rows the queue and position must come back unchanged, so that a later call can go on
    // once more frames arrive.
    std::optional<StereoFrame> want;
    size_t queue_after;
    double pos_after;
  } cases[] = {
      {"empty", {}, 0.0, 1.0, std::nullopt, 0, 0.0},
      {"one frame waits for the next", {{1, 2}}, 0.0, 1.0, std::nullopt, 1, 0.0},
      {"quarter way", {{0, 1}, {4, 5}}, 0.25, 0.5, StereoFrame{1, 2}, 2, 0.75},
      {"passing a whole frame drops it", {{0, 1}, {4, 5}}, 0.75, 0.5, StereoFrame{3, 4}, 1, 0.25},
      {"ratio 1 passes frames one behind", {{0.5f, -0.5f}, {0.25f, 0.75f}}, 0.0, 1.0,
       StereoFrame{0.5f, -0.5f}, 1, 0.0},
      {"downsampling skips frames", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.5, 2.0,
       StereoFrame{0.5f, 0.5f}, 2, 0.5},
      {"negative position reads the first frame", {{3, 3}, {5, 5}}, -0.5, 1.0,
       StereoFrame{2, 2}, 2, 0.5},
      {"position beyond the queue", {{0, 0}, {1, 1}}, 1.0, 1.0, std::nullopt, 2, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Resampler r;
    r.queue.assign(c.queue.begin(), c.queue.end());
    r.pos = c.pos;
    r.ratio = c.ratio;
    const auto got = resample_next(r);
    // Must be an ASSERT: the checks below read c.want whenever got holds a frame, so a mismatch
    // has to end the test first.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_FLOAT_EQ(got->left, c.want->left);
      EXPECT_FLOAT_EQ(got->right, c.want->right);
    }
    EXPECT_EQ(r.queue.size(), c.queue_after);
    EXPECT_DOUBLE_EQ(r.pos, c.pos_after);
  }
}

// The ratio is device frames per 48 kHz frame, so 16000 gives 1/3. The last of 160 frames has no
// right-hand neighbour, which leaves 159 intervals of three outputs, or 477. The bounds leave a
// little room for that lag and for rounding in the position.
TEST(Resampler, RateRatiosKeepTheFrameCount) {
  struct Case {
    double device_rate;
    size_t device_frames;
    size_t want_min;
    size_t want_max;
  } cases[] = {
      {48000, 480, 479, 480},    // one frame held back
      {44100, 441, 478, 481},    // ratio 0.91875: about 480
      {96000, 960, 479, 480},
      {16000, 160, 477, 481},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device_rate);
    auto ring = std::make_shared<SampleRing>();
    MicState state = make_mic_state(ring, 2, c.device_rate);
    std::vector<float> buffer(c.device_frames * 2, 0.25f);
    on_mic_data<float>(state, buffer.data(), buffer.size());
    // The ring holds interleaved left and right samples, so two of them make one frame.
    const size_t frames = ring->size() / 2;
    EXPECT_GE(frames, c.want_min);
    EXPECT_LE(frames, c.want_max);
    // Across many buffers the rate converts exactly, with a bounded lag.
    for (int i = 0; i < 99; ++i) on_mic_data<float>(state, buffer.data(), buffer.size());
    // With the first call this makes 100 buffers of 10 ms, or 48000 frames. The widest lag is at
    // 16 kHz, where the one held frame is worth three output frames; a position reset at each
    // buffer would lose far more.
    EXPECT_NEAR(static_cast<double>(ring->size() / 2), 48000.0, 3.0);
  }
}

// Signed samples are divided by half their range, so the minimum is exactly -1 and the maximum
// stays just under 1. Unsigned ones are centred on 32768 first: (49152 - 32768) / 32768 = 0.5.
// Exact comparison works because these values divide by powers of two without rounding.
TEST(SampleFormats, ToFloat) {
  EXPECT_EQ(to_f32(int32_t{0}), 0.0f);
  EXPECT_EQ(to_f32(std::numeric_limits<int32_t>::min()), -1.0f);
  EXPECT_EQ(to_f32(int32_t{1 << 30}), 0.5f);
  EXPECT_EQ(to_f32(int16_t{-32768}), -1.0f);
  EXPECT_EQ(to_f32(int16_t{16384}), 0.5f);
  EXPECT_EQ(to_f32(int16_t{32767}), 32767.0f / 32768.0f);
  EXPECT_EQ(to_f32(uint16_t{0}), -1.0f);
  EXPECT_EQ(to_f32(uint16_t{32768}), 0.0f);
  EXPECT_EQ(to_f32(uint16_t{49152}), 0.5f);
  EXPECT_EQ(to_f32(0.25f), 0.25f);
}

// Scaling 1.0 gives 32768, one past the int16_t maximum, so values at or beyond the ends saturate;
// NaN becomes silence. For uint16_t the fraction goes before the offset is added: -1.5 becomes -1
// and then 32767, whereas adding 32768 first would truncate 32766.5 to 32766.
TEST(SampleFormats, FromFloat) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    int32_t i32;
    int16_t i16;
    uint16_t u16;
  } cases[] = {
      {0.0f, 0, 0, 32768},
      {0.5f, 1 << 30, 16384, 49152},
      {-0.5f, -(1 << 30), -16384, 16384},
      {1.0f, std::numeric_limits<int32_t>::max(), 32767, 65535},
      {-1.0f, std::numeric_limits<int32_t>::min(), -32768, 0},
      {2.0f, std::numeric_limits<int32_t>::max(), 32767, 65535},
      {-2.0f, std::numeric_limits<int32_t>::min(), -32768, 0},
      {0.99999f, 2147462144, 32767, 65535},
      {1.5f / 32768.0f, 98304, 1, 32769},    // the fraction is dropped
      {-1.5f / 32768.0f, -98304, -1, 32767},  // toward zero
      {nan, 0, 0, 32768},
      {inf, std::numeric_limits<int32_t>::max(), 32767, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(from_f32<int32_t>(c.in), c.i32);
    EXPECT_EQ(from_f32<int16_t>(c.in), c.i16);
    EXPECT_EQ(from_f32<uint16_t>(c.in), c.u16);
    // NaN never equals itself, so it can't be compared here. For the other inputs float output is
    // passed through without clamping, 2.0 and infinity included.
    if (!std::isnan(c.in)) {
      EXPECT_EQ(from_f32<float>(c.in), c.in);
    }
  }
}

// is_stream_format and the callback factories must agree: a format accepted by the first needs a
// callback, and a refused one gets an empty result. The callbacks are not run here, so a state
// with just a ring is enough.
TEST(SampleFormats, NamesAndStreamFormats) {
  EXPECT_EQ(sample_format_name(SampleFormat::I24), "I24");
  EXPECT_EQ(sample_format_name(SampleFormat::DsdU16), "DsdU16");
  EXPECT_EQ(sample_format_name(SampleFormat::F64), "F64");
  for (SampleFormat f : {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16,
                         SampleFormat::U16}) {
    EXPECT_TRUE(is_stream_format(f));
    MicState mic;
    mic.ring = std::make_shared<SampleRing>();
    EXPECT_TRUE(make_mic_callback(f, std::move(mic)).has_value());
  }
  for (SampleFormat f : {SampleFormat::I24, SampleFormat::U8, SampleFormat::F64}) {
    EXPECT_FALSE(is_stream_format(f));
    SpeakerState speakers;
    speakers.ring = std::make_shared<SampleRing>();
    EXPECT_FALSE(make_speaker_callback(f, std::move(speakers)).has_value());
  }
}

TEST(MicCallback, ChannelsAndFormats) {
  // Frames of a 48 kHz device arrive one behind: feed two buffers and read the first.
  struct Case {
    const char* name;
    int channels;
    std::vector<int16_t> buffer;  // one buffer, repeated
    float left;
    float right;
  } cases[] = {
      {"mono: left and right are the one sample", 1, {16384, 16384}, 0.5f, 0.5f},
      {"stereo", 2, {16384, -8192, 16384, -8192}, 0.5f, -0.25f},
      {"four channels: the first two", 4, {16384, -8192, 100, 200}, 0.5f, -0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ring = std::make_shared<SampleRing>();
    auto callback = make_mic_callback(SampleFormat::I16, make_mic_state(ring, c.channels, 48000));
    ASSERT_TRUE(callback);
    // The case is const, so a copy gives the callback a writable pointer.
    std::vector<int16_t> buffer = c.buffer;
    (*callback)(buffer.data(), buffer.size());
    (*callback)(buffer.data(), buffer.size());
    std::vector<float> got(ring->size());
    ring->take(got);
    // Keeps the loop below from passing on an empty ring. With four channels each buffer is a
    // single frame, so two calls leave exactly one output frame, which is two samples.
    ASSERT_GE(got.size(), 2u);
    for (size_t i = 0; i + 1 < got.size(); i += 2) {
      EXPECT_EQ(got[i], c.left);
      EXPECT_EQ(got[i + 1], c.right);
    }
  }
}

// The room sound is 0.5 on the left and 0 on the right, so mono must give (0.5 + 0) / 2 = 0.25,
// and swapped or copied channels would show up in the wider layouts.
TEST(SpeakerCallback, ChannelLayouts) {
  struct Case {
    const char* name;
    int channels;
    std::vector<float> want_frame;
  } cases[] = {
      {"mono plays the mean", 1, {0.25f}},
      {"stereo", 2, {0.5f, 0.0f}},
      {"six channels: the rest silent", 6, {0.5f, 0.0f, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ring = std::make_shared<SampleRing>();
    std::vector<float> room;
    for (int i = 0; i < 100; ++i) room.insert(room.end(), {0.5f, 0.0f});
    ring->push(room);
    SpeakerState state = make_speaker_state(ring, c.channels, 48000);
    // Filled with 9, which no layout expects, so a sample the callback fails to write is noticed.
    // The size counts samples, ten frames times the channels.
    std::vector<float> out(10 * static_cast<size_t>(c.channels), 9.0f);
    on_speaker_data<float>(state, out.data(), out.size());
    for (size_t f = 0; f < 10; ++f) {
      for (int ch = 0; ch < c.channels; ++ch) {
        EXPECT_EQ(out[f * static_cast<size_t>(c.channels) + static_cast<size_t>(ch)],
                  c.want_frame[static_cast<size_t>(ch)]);
      }
    }
    // Only what the buffer needs plus two frames is taken from the ring.
    EXPECT_EQ(ring->size(), 200u - 2 * 12);
  }
}

// In unsigned output 0.5 is 49152 and silence is the midpoint 32768, not 0. The buffer starts at 1
// so that untouched samples can't pass for silence.
TEST(SpeakerCallback, EmptyRingGivesSilenceWithoutWaiting) {
  auto ring = std::make_shared<SampleRing>();
  ring->push(std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f});  // 2 frames and a lone sample
  auto callback = make_speaker_callback(SampleFormat::U16, make_speaker_state(ring, 2, 48000));
  ASSERT_TRUE(callback);
  std::vector<uint16_t> out(8, 1);
  (*callback)(out.data(), out.size());
  // One frame is played (the second waits for a third to interpolate toward), then silence.
  EXPECT_EQ(out, (std::vector<uint16_t>{49152, 49152, 32768, 32768, 32768, 32768, 32768, 32768}));
  EXPECT_EQ(ring->size(), 0u) << "the lone sample is thrown away";
}

// At 44.1 kHz each 441-frame buffer uses 441 * 48000 / 44100 = 480 ring frames. Stopping at 99
// buffers leaves about 480 of the 48000 frames, so the last buffer can't run dry and end in
// silence.
TEST(SpeakerCallback, ConvertsToDeviceRate) {
  auto ring = std::make_shared<SampleRing>();
  ring->push(std::vector<float>(48000 * 2, 0.25f));
  SpeakerState state = make_speaker_state(ring, 2, 44100);
  std::vector<int32_t> out(441 * 2);
  for (int i = 0; i < 99; ++i) on_speaker_data<int32_t>(state, out.data(), out.size());
  // A constant input interpolates to itself at each position, so the rate change drops out: 0.25 *
  // 2^31 = 2^29.
  EXPECT_EQ(out[0], 1 << 29);
  EXPECT_EQ(out.back(), 1 << 29);
  // 99 device buffers of 10 ms took about 99 × 480 frames from the ring.
  EXPECT_NEAR(static_cast<double>(48000 - ring->size() / 2), 99 * 480.0, 4.0);
}

}  // namespace
}  // namespace vesperine
