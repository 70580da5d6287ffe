// The mixer's core driven by hand: blocks, routing, gains, soft clip, fades, sinks and the
// clock, with a fake clock and sources and sinks fed by the test.
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vesperine {
namespace {

// Elapsed time at which exactly `frames` frames are due (a hair past, never short of it).
double at_frames(uint64_t frames) { return (static_cast<double>(frames) + 0.25) / kSampleRate; }

// One Audio with its Mixer and a single connected sink, id 7, all on the calling thread. No device
// threads run, so a block exists only after wake or make_block, and sounds and sink output pass
// through channels the test holds.
struct Harness {
  std::shared_ptr<Audio> audio = std::make_shared<Audio>(make_ffmpeg_path_handle());
  // Must stay declared after audio, because members are initialised in declaration order and the
  // mixer is built from it.
  Mixer mixer{audio};
  Receiver<AudioBlock> sink_rx;
  std::shared_ptr<std::atomic<bool>> connected;
  std::shared_ptr<std::atomic<bool>> paused;
  std::shared_ptr<std::atomic<uint64_t>> dropped;

  explicit Harness(size_t sink_capacity = kAudioSinkCapacity) {
    auto [tx, rx] = bounded_channel<AudioBlock>(sink_capacity);
    AudioSink sink;
    sink.tx = std::move(tx);
    sink.id = 7;
    // A sink that is not connected gets no blocks, so without this most tests below would receive
    // nothing.
    sink.connected->store(true);
    // These shared pointers are copied before the sink is moved into Audio; through them a test
    // can still pause or disconnect it and read its drop count.
    connected = sink.connected;
    paused = sink.paused;
    dropped = sink.dropped;
    sink_rx = std::move(rx);
    audio->subscribe(std::move(sink));
  }

  // The caller must keep the returned sender for as long as the source should live. Once it is
  // destroyed the channel closes, and the source ends when its queued samples are used up.
  Sender<DecodedBlock> add_source(const std::string& key, SoundKind kind, float gain = 1.0f,
                                  float target = 1.0f, float step = 1.0f) {
    auto [tx, rx] = bounded_channel<DecodedBlock>(kDecodedBlockCapacity);
    SoundSource s;
    s.rx = std::move(rx);
    s.kind = kind;
    s.gain = gain;
    s.target = target;
    s.step = step;
    audio->insert_source(key, std::move(s));
    return std::move(tx);
  }

  // Takes what is queued without waiting, so a second call returns only newer blocks and also
  // frees room in the sink's channel.
  std::vector<AudioBlock> received() {
    std::vector<AudioBlock> out;
    while (auto block = sink_rx.try_recv()) out.push_back(*block);
    return out;
  }

  std::vector<float> room() {
    std::vector<float> out(audio->room_ring()->size());
    audio->room_ring()->take(out);
    return out;
  }
};

TEST(SoftClip, MapsLevelsAndRejectsNonFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    float out;
    float tolerance;
  } cases[] = {
      {0.0f, 0.0f, 0},           {0.5f, 0.5f, 0},           {-0.9f, -0.9f, 0},
      {1.0f, 0.976159f, 1e-6f},  {-1.0f, -0.976159f, 1e-6f}, {1.5f, 0.999999f, 1e-6f},
      {2.0f, 1.0f, 0},           {-2.0f, -1.0f, 0},          {1e30f, 1.0f, 0},
      {std::nanf(""), 0.0f, 0},  {inf, 0.0f, 0},             {-inf, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const float got = soft_clip(c.in);
    EXPECT_NEAR(got, c.out, c.tolerance);
    EXPECT_LE(std::fabs(got), 1.0f);
  }
  // Joins the straight line at 0.9 without a step.
  EXPECT_NEAR(soft_clip(0.9001f), 0.9001f, 1e-6f);
}

// Which switch sends what to the stream, the room and the meters. Inputs per sample place:
// microphone 0.1, break music 0.2, video sound 0.3, all sources at full gain.
TEST(Mixer, RoutingTable) {
  // With the default gains music is 0.2 * 0.7 = 0.14 and video 0.3 * 0.9 = 0.27. The stream gets
  // 0.1 + 0.14 + 0.27 = 0.51; the room leaves the microphone out and gets 0.41. Source meters are
  // taken after the gain but before the switches, so a muted microphone still shows 0.1. Master
  // scales the stream only and room_gain the room only. Every sum stays below 0.9, where soft
  // clipping changes nothing.
  struct Case {
    const char* name;
    void (*edit)(Controls&);
    float stream;
    float room;  // -1: nothing reaches the room ring
    Meters meters;
  } cases[] = {
      {"defaults", [](Controls&) {}, 0.51f, 0.41f, {0.1f, 0.14f, 0.27f, 0.51f, 0.41f}},
      {"mic off", [](Controls& c) { c.mic_on = false; }, 0.41f, 0.41f,
       {0.1f, 0.14f, 0.27f, 0.41f, 0.41f}},
      {"break mute", [](Controls& c) { c.break_mute_mic = true; }, 0.41f, 0.41f,
       {0.1f, 0.14f, 0.27f, 0.41f, 0.41f}},
      {"mic gain 2", [](Controls& c) { c.mic_gain = 2.0f; }, 0.61f, 0.41f,
       {0.2f, 0.14f, 0.27f, 0.61f, 0.41f}},
      {"music not on stream", [](Controls& c) { c.music_stream = false; }, 0.37f, 0.41f,
       {0.1f, 0.14f, 0.27f, 0.37f, 0.41f}},
      {"music not in room", [](Controls& c) { c.music_room = false; }, 0.51f, 0.27f,
       {0.1f, 0.14f, 0.27f, 0.51f, 0.27f}},
      {"video not on stream", [](Controls& c) { c.media_stream = false; }, 0.24f, 0.41f,
       {0.1f, 0.14f, 0.27f, 0.24f, 0.41f}},
      {"video not in room", [](Controls& c) { c.media_room = false; }, 0.51f, 0.14f,
       {0.1f, 0.14f, 0.27f, 0.51f, 0.14f}},
      {"music gain 0", [](Controls& c) { c.music_gain = 0.0f; }, 0.37f, 0.27f,
       {0.1f, 0.0f, 0.27f, 0.37f, 0.27f}},
      {"media gain 0.5", [](Controls& c) { c.media_gain = 0.5f; }, 0.39f, 0.29f,
       {0.1f, 0.14f, 0.15f, 0.39f, 0.29f}},
      {"master 0.5", [](Controls& c) { c.master = 0.5f; }, 0.255f, 0.41f,
       {0.1f, 0.14f, 0.27f, 0.255f, 0.41f}},
      {"room gain 0.5", [](Controls& c) { c.room_gain = 0.5f; }, 0.51f, 0.205f,
       {0.1f, 0.14f, 0.27f, 0.51f, 0.205f}},
      {"monitor off", [](Controls& c) { c.monitor_on = false; c.room_gain = 3.0f; }, 0.51f, -1,
       {0.1f, 0.14f, 0.27f, 0.51f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case, so no decaying meter or queued block carries over from the one
    // before.
    Harness h;
    h.audio->edit_controls(c.edit);
    h.audio->mic_ring()->push(std::vector<float>(kBlockSamples, 0.1f));
    auto music = h.add_source("music", SoundKind::Music);
    auto media = h.add_source("media:v.mp4", SoundKind::Media);
    ASSERT_TRUE(music.send(DecodedBlock(kBlockSamples, 0.2f)));
    ASSERT_TRUE(media.send(DecodedBlock(kBlockSamples, 0.3f)));

    EXPECT_EQ(h.mixer.wake(at_frames(480)), 1u);

    auto blocks = h.received();
    ASSERT_EQ(blocks.size(), 1u);
    for (float v : *blocks[0]) ASSERT_NEAR(v, c.stream, 1e-6f);
    auto room = h.room();
    // With the monitor off the ring must stay empty; a block of zeros would be a failure too.
    if (c.room < 0) {
      EXPECT_TRUE(room.empty());
    } else {
      ASSERT_EQ(room.size(), kBlockSamples);
      for (float v : room) ASSERT_NEAR(v, c.room, 1e-6f);
    }
    const Meters m = h.audio->meters();
    EXPECT_NEAR(m.mic, c.meters.mic, 1e-6f);
    EXPECT_NEAR(m.music, c.meters.music, 1e-6f);
    EXPECT_NEAR(m.media, c.meters.media, 1e-6f);
    EXPECT_NEAR(m.stream, c.meters.stream, 1e-6f);
    EXPECT_NEAR(m.room, c.meters.room, 1e-6f);
    EXPECT_EQ(h.audio->mic_ring()->size(), 0u) << "the microphone is drained either way";
  }
}

TEST(Mixer, LoudAndBadSamplesAreClippedNotPassedOn) {
  Harness h;
  std::vector<float> mic(kBlockSamples, 0.5f);
  mic[0] = std::nanf("");
  mic[1] = std::numeric_limits<float>::infinity();
  mic[2] = 3.0f;
  h.audio->mic_ring()->push(mic);
  h.mixer.make_block();
  auto blocks = h.received();
  ASSERT_EQ(blocks.size(), 1u);
  const AudioBlockSamples& b = *blocks[0];
  EXPECT_EQ(b[0], 0.0f);
  EXPECT_EQ(b[1], 0.0f);
  EXPECT_EQ(b[2], 1.0f);
  EXPECT_EQ(b[3], 0.5f);
  // No time has passed, so this makes no block, and the meters read next still describe the block
  // made by hand above. A further silent block would have let the stream peak decay below 1.0.
  h.mixer.wake(0);
  const Meters m = h.audio->meters();
  EXPECT_TRUE(std::isfinite(m.stream));
  EXPECT_EQ(m.stream, 1.0f);
}

TEST(Mixer, SilenceWithoutSoundAndMetersDecay) {
  Harness h;
  h.audio->mic_ring()->push(std::vector<float>(kBlockSamples, 0.5f));
  h.mixer.wake(at_frames(480));
  EXPECT_NEAR(h.audio->meters().mic, 0.5f, 1e-6f);
  h.mixer.wake(at_frames(960));
  EXPECT_NEAR(h.audio->meters().mic, 0.5f * 0.93f, 1e-6f);
  // Makes the remaining 98 blocks in one wake-up. The meter must decay by 0.93 per block: a single
  // step for the whole wake-up would leave about 0.43, far above the limit of roughly 0.0007.
  h.mixer.wake(at_frames(480 * 100));
  EXPECT_LT(h.audio->meters().mic, 0.5f * std::pow(0.93f, 90.0f));

  auto blocks = h.received();
  ASSERT_EQ(blocks.size(), 100u);
  for (size_t i = 1; i < blocks.size(); ++i) {
    for (float v : *blocks[i]) ASSERT_EQ(v, 0.0f);
  }
}

TEST(Mixer, ClockMakesBlocksAndCatchesUp) {
  Harness h;
  // First wake-up after 4 ms: nothing due yet.
  EXPECT_EQ(h.mixer.wake(0.004), 0u);
  EXPECT_EQ(h.mixer.wake(at_frames(480)), 1u);
  EXPECT_EQ(h.mixer.wake(at_frames(480) + 0.004), 0u);
  // A 0.5 s stall: the missed blocks are all made at the next wake-up.
  EXPECT_EQ(h.mixer.wake(at_frames(480 + 24000)), 50u);
  EXPECT_EQ(h.mixer.frames_made(), 24480u);
  // A 2 s stall: more than a second behind, so one block, and then on time again.
  EXPECT_EQ(h.mixer.wake(at_frames(24480 + 96000)), 1u);
  // The skipped time counts as made, although only one block came out. That keeps the frame count
  // level with the clock, so the next 960 frames give two blocks and not a burst.
  EXPECT_EQ(h.mixer.frames_made(), 24480u + 96000u);
  EXPECT_EQ(h.mixer.wake(at_frames(24480 + 96000 + 960)), 2u);
  // 1 + 50 + 1 + 2 blocks over the four wake-ups that made any.
  EXPECT_EQ(h.received().size(), 54u);
}

// A full channel must not shift the sound that follows. Each missed period is owed as one silent
// block and sent before newer sound, so the microphone block of period 8 arrives as the eighth
// block.
TEST(Mixer, OwedBlocksArePaidBackAsSilence) {
  Harness h(4);
  h.mixer.wake(at_frames(4 * 480));  // fills the channel
  EXPECT_EQ(h.audio->sink_backlog(7), 0u);
  h.mixer.wake(at_frames(7 * 480));  // three periods without room
  EXPECT_EQ(h.audio->sink_backlog(7), 3u);
  EXPECT_EQ(h.received().size(), 4u);  // now room for four

  h.audio->mic_ring()->push(std::vector<float>(kBlockSamples, 0.25f));
  h.mixer.wake(at_frames(8 * 480));
  auto blocks = h.received();
  ASSERT_EQ(blocks.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    for (float v : *blocks[i]) ASSERT_EQ(v, 0.0f);
  }
  EXPECT_EQ((*blocks[3])[0], 0.25f);
  EXPECT_EQ(h.audio->sink_backlog(7), 0u);
  // Owed blocks that are paid back later do not count as dropped.
  EXPECT_EQ(h.dropped->load(), 0u);
}

TEST(Mixer, PartlyPaidBacklogStillOwesTheCurrentBlock) {
  Harness h(2);
  h.mixer.wake(at_frames(5 * 480));  // 2 sent, 3 owed
  ASSERT_EQ(h.audio->sink_backlog(7), 3u);
  ASSERT_EQ(h.received().size(), 2u);
  // The two free places both go to silence, so the current block finds no room and is owed as
  // well: 3 - 2 + 1 = 2. Blocks received plus blocks owed still equal the periods gone by, 4 + 2 =
  // 6.
  h.mixer.wake(at_frames(6 * 480));  // 2 silent paid, 1 still owed, plus this block
  EXPECT_EQ(h.audio->sink_backlog(7), 2u);
  auto blocks = h.received();
  EXPECT_EQ(blocks.size(), 2u);
}

TEST(Mixer, GoneEncoderOwesUpToTenSecondsThenCountsDrops) {
  Harness h;
  h.sink_rx.close();
  // Blocks are made directly, not through wake, whose catch-up would skip a long gap. Of 1005
  // blocks of 10 ms, 1000 are owed and the last 5 are counted as dropped.
  for (int i = 0; i < 1005; ++i) h.mixer.make_block();
  EXPECT_EQ(h.audio->sink_backlog(7), kMaxSinkBacklog);
  EXPECT_EQ(h.dropped->load(), 5u);
}

TEST(Mixer, PausedAndUnconnectedSinksGetNothingAndOweNothing) {
  Harness h(2);
  h.mixer.wake(at_frames(3 * 480));  // 2 sent, 1 owed
  ASSERT_EQ(h.audio->sink_backlog(7), 1u);
  h.received();
  h.paused->store(true);
  // Seven periods pass while the channel has room, yet the debt neither grows nor is paid: a
  // paused sink is left alone entirely.
  h.mixer.wake(at_frames(10 * 480));
  EXPECT_TRUE(h.received().empty());
  EXPECT_EQ(h.audio->sink_backlog(7), 1u);
  h.paused->store(false);
  h.connected->store(false);
  h.mixer.wake(at_frames(12 * 480));
  EXPECT_TRUE(h.received().empty());
  h.connected->store(true);
  h.mixer.wake(at_frames(13 * 480));
  EXPECT_EQ(h.received().size(), 2u);  // the owed silent block, then the current one
  EXPECT_EQ(h.audio->sink_backlog(7), 0u);
}

TEST(Mixer, UnsubscribedSinkIsReleased) {
  Harness h;
  h.mixer.make_block();
  h.audio->unsubscribe(7);
  h.mixer.make_block();
  ASSERT_EQ(h.received().size(), 1u);
  // Starts as Empty so that Closed can only come from try_recv; it shows that the mixer and Audio
  // no longer hold a sender.
  RecvStatus status = RecvStatus::Empty;
  EXPECT_FALSE(h.sink_rx.try_recv(&status));
  EXPECT_EQ(status, RecvStatus::Closed);
}

TEST(Mixer, FadeInRampsOncePerFrame) {
  Harness h;
  h.audio->edit_controls([](Controls& c) { c.music_gain = 1.0f; });
  // Fade-in of 0.01 s: the ramp reaches full gain after 480 frames.
  auto tx = h.add_source("music", SoundKind::Music, 0.0f, 1.0f, 1.0f / 480.0f);
  // One decoded block twice the mixer's block size, so the rest of it has to carry over into the
  // second make_block.
  ASSERT_TRUE(tx.send(DecodedBlock(2 * kBlockSamples, 0.5f)));
  h.mixer.make_block();
  h.mixer.make_block();
  auto blocks = h.received();
  ASSERT_EQ(blocks.size(), 2u);
  for (size_t frame = 0; frame < 960; ++frame) {
    const AudioBlockSamples& b = *blocks[frame / 480];
    const size_t i = (frame % 480) * 2;
    // The gain steps before it is applied, so frame 0 already has 1/480 and frame 479 reaches 1.0.
    // Frame 239 is at 240/480, giving 0.25.
    const float want = 0.5f * std::min(static_cast<float>(frame + 1) / 480.0f, 1.0f);
    ASSERT_NEAR(b[i], want, 1e-5f) << frame;
    ASSERT_EQ(b[i], b[i + 1]) << "both samples of a frame share the gain";
  }
}

TEST(Mixer, FadeOutRemovesWithoutReporting) {
  Harness h;
  auto tx = h.add_source("music", SoundKind::Music);
  ASSERT_TRUE(tx.send(DecodedBlock(kBlockSamples, 0.5f)));
  h.mixer.make_block();
  h.audio->fade_out("music", 0.02f);  // 960 frames from gain 1.0
  // A fading sound stops counting as playing at once, while its position stays available until the
  // fade has removed it.
  EXPECT_FALSE(h.audio->is_playing("music"));
  EXPECT_NEAR(*h.audio->position_secs("music"), 0.01, 1e-9);
  // More sound than the fade needs, so the source is removed by its fade and not because its data
  // ran out.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send(DecodedBlock(kBlockSamples, 0.5f)));
  h.mixer.make_block();
  EXPECT_TRUE(h.audio->position_secs("music").has_value()) << "half way down";
  h.mixer.make_block();
  EXPECT_FALSE(h.audio->position_secs("music").has_value()) << "silent after 960 frames";
  EXPECT_TRUE(h.audio->take_finished().empty());
  EXPECT_FALSE(tx.send(DecodedBlock(kBlockSamples, 0.5f))) << "its channel is closed";
}

TEST(Mixer, SourceThatRunsOutIsReportedWithItsLength) {
  Harness h;
  {
    // 1000 samples are 500 frames: the first block takes 480, and the second takes the last 20 and
    // finds the channel closed. The reported length is the 500 frames played, not the two whole
    // blocks.
    auto tx = h.add_source("music", SoundKind::Music);
    ASSERT_TRUE(tx.send(DecodedBlock(1000, 0.5f)));
  }  // decoder done: the channel closes
  h.add_source("media:broken.mp4", SoundKind::Media);  // never delivers anything
  h.mixer.make_block();
  EXPECT_TRUE(h.audio->is_playing("music"));
  h.mixer.make_block();
  EXPECT_FALSE(h.audio->is_playing("music"));
  auto finished = h.audio->take_finished();
  ASSERT_EQ(finished.size(), 2u);
  // Sorted by key so that the checks do not depend on the order in which the mixer reports sources
  // that end.
  std::sort(finished.begin(), finished.end(),
            [](const FinishedSound& a, const FinishedSound& b) { return a.key < b.key; });
  EXPECT_EQ(finished[0].key, "media:broken.mp4");
  EXPECT_EQ(finished[0].seconds, 0.0);
  EXPECT_EQ(finished[1].key, "music");
  EXPECT_DOUBLE_EQ(finished[1].seconds, 500.0 / 48000.0);
  EXPECT_TRUE(h.audio->take_finished().empty());
}

TEST(Mixer, SlowSourceFillsOnlyWhatItHas) {
  Harness h;
  h.audio->edit_controls([](Controls& c) { c.music_gain = 1.0f; });
  auto tx = h.add_source("music", SoundKind::Music);
  // 100 samples are 50 frames. The sender stays open, so the shortfall is filled with silence and
  // the source keeps playing; its position advances by the 50 real frames only.
  ASSERT_TRUE(tx.send(DecodedBlock(100, 0.5f)));
  h.mixer.make_block();
  auto blocks = h.received();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ((*blocks[0])[99], 0.5f);
  EXPECT_EQ((*blocks[0])[100], 0.0f);
  EXPECT_NEAR(*h.audio->position_secs("music"), 50.0 / 48000.0, 1e-12);
  EXPECT_TRUE(h.audio->is_playing("music"));
}

TEST(Mixer, DeviceRingsAreBounded) {
  Harness h;
  h.audio->mic_ring()->push(std::vector<float>(30000, 0.1f));
  h.mixer.make_block();
  // Taking one block would leave 29040 samples; the backlog is cut to 12000, which is 125 ms of
  // stereo sound, so a late mixer does not leave the microphone lagging.
  EXPECT_EQ(h.audio->mic_ring()->size(), 12000u);
  for (int i = 0; i < 24; ++i) h.mixer.make_block();
  // Nothing reads the room ring here: 25 blocks of 960 samples reach 24000 uncut, and the next
  // block takes it over that mark and back down to 12000.
  EXPECT_EQ(h.audio->room_ring()->size(), 24000u);
  h.mixer.make_block();
  EXPECT_EQ(h.audio->room_ring()->size(), 12000u);
}

}  // namespace
}  // namespace vesperine
