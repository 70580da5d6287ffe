// Conversion between a sound device's buffers and the mixer's format: sample formats, channel
// counts and a linear-interpolation resampler, and the device data callbacks built from them.
// Threads: each callback state belongs to one stream and runs on the sound layer's thread; it
// takes only its ring's lock, once per buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "audio/sample_ring.h"
#include "util/numeric.h"

namespace vesperine {

// Sample formats of the sound device layer, by the names the status texts show.
enum class SampleFormat {
  I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64, DsdU8, DsdU16, DsdU32
};
std::string_view sample_format_name(SampleFormat format);
// Streams are opened for F32, I32, I16 and U16 only.
bool is_stream_format(SampleFormat format);

// Device sample -> mixer float.
inline float to_f32(float x) { return x; }
inline float to_f32(int32_t x) { return static_cast<float>(static_cast<double>(x) / 2147483648.0); }
inline float to_f32(int16_t x) { return static_cast<float>(x) / 32768.0f; }
inline float to_f32(uint16_t x) { return (static_cast<float>(x) - 32768.0f) / 32768.0f; }

// Mixer float -> device sample: saturated to the format's range, the fraction dropped, NaN 0.
template <class T>
T from_f32(float v) {
  if constexpr (std::is_same_v<T, float>) {
    return v;
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return saturate_cast<int32_t>(static_cast<double>(v) * 2147483648.0);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return saturate_cast<int16_t>(static_cast<double>(v) * 32768.0);
  } else {
    static_assert(std::is_same_v<T, uint16_t>);
    return static_cast<uint16_t>(static_cast<uint16_t>(from_f32<int16_t>(v)) ^ 0x8000u);
  }
}

struct StereoFrame {
  float left = 0.0f;
  float right = 0.0f;
};

struct Resampler {
  std::deque<StereoFrame> queue;  // frames waiting to be read, oldest first
  double ratio = 1.0;             // input frames advanced per output frame
  double pos = 0.0;               // fractional read position in `queue`
};

// The next interpolated frame, or nothing (and no change) until a frame beyond the read
// position has arrived to interpolate toward.
std::optional<StereoFrame> resample_next(Resampler& r);

struct MicState {
  Resampler resampler;  // ratio = device rate / 48,000
  std::shared_ptr<SampleRing> ring;
  int channels = 2;
  std::vector<float> out;  // reused per buffer
};

struct SpeakerState {
  Resampler resampler;  // ratio = 48,000 / device rate
  std::shared_ptr<SampleRing> ring;
  int channels = 2;
  std::vector<float> in;  // reused per buffer
};

MicState make_mic_state(std::shared_ptr<SampleRing> ring, int channels, double device_rate);
SpeakerState make_speaker_state(std::shared_ptr<SampleRing> ring, int channels,
                                double device_rate);

// One device buffer of `count` samples (interleaved, `channels` per frame).
template <class T>
void on_mic_data(MicState& state, const T* samples, size_t count);
template <class T>
void on_speaker_data(SpeakerState& state, T* samples, size_t count);

// A stream's data callback: the device buffer and its number of samples (frames × channels).
using DataCallback = std::function<void(void* samples, size_t count)>;

// The callback for a stream format, or nothing when streams are not opened in that format.
std::optional<DataCallback> make_mic_callback(SampleFormat format, MicState state);
std::optional<DataCallback> make_speaker_callback(SampleFormat format, SpeakerState state);

}  // namespace vesperine
