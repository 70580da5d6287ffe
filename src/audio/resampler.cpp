/*
 * Converts microphone buffers to 48 kHz stereo floats for a ring, and a ring's samples to speaker
 * buffers. on_mic_data is driven by what arrives: it decodes, resamples as far as it can and
 * pushes the result. on_speaker_data is driven by demand: it works out how many frames the buffer
 * needs, takes them and resamples while writing. Both use resample_next, whose queue and position
 * live in the stream's state so that interpolation continues across buffers.
 */
#include "audio/resampler.h"

#include <algorithm>
#include <cmath>

namespace vesperine {

std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "I8";
    case SampleFormat::I16: return "I16";
    case SampleFormat::I24: return "I24";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U8: return "U8";
    case SampleFormat::U16: return "U16";
    case SampleFormat::U24: return "U24";
    case SampleFormat::U32: return "U32";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F32: return "F32";
    case SampleFormat::F64: return "F64";
    case SampleFormat::DsdU8: return "DsdU8";
    case SampleFormat::DsdU16: return "DsdU16";
    case SampleFormat::DsdU32: return "DsdU32";
  }
  return "?";
}

// Keep these four in step with the callback switches and the explicit instantiations below.
bool is_stream_format(SampleFormat format) {
  return format == SampleFormat::F32 || format == SampleFormat::I32 ||
         format == SampleFormat::I16 || format == SampleFormat::U16;
}

std::optional<StereoFrame> resample_next(Resampler& r) {
  // Converting a negative double to size_t is undefined, so such a position reads from frame 0.
  const size_t i = r.pos > 0.0 ? static_cast<size_t>(r.pos) : 0;
  if (i + 1 >= r.queue.size()) return std::nullopt;
  const StereoFrame a = r.queue[i];
  const StereoFrame b = r.queue[i + 1];
  const float f = static_cast<float>(r.pos - static_cast<double>(i));
  const StereoFrame out{a.left + f * (b.left - a.left), a.right + f * (b.right - a.right)};
  r.pos += r.ratio;
  // Whole frames passed leave the queue and the fraction stays: pos 0.5 with ratio 1.5 becomes
  // 2.0, two frames go, 0.0 remains. A step beyond the queue is carried over: ratio 4 from pos 0
  // with two frames queued erases both and leaves 2.0, so the next two arrivals are skipped.
  if (r.pos >= 1.0) {
    const size_t k = std::min(static_cast<size_t>(r.pos), r.queue.size());
    r.queue.erase(r.queue.begin(), r.queue.begin() + static_cast<std::ptrdiff_t>(k));
    r.pos -= static_cast<double>(k);
  }
  return out;
}

MicState make_mic_state(std::shared_ptr<SampleRing> ring, int channels, double device_rate) {
  MicState state;
  // A 96,000 Hz microphone gives 2.0. The rate must be above zero: with ratio 0 pos would never
  // advance and the loop in on_mic_data would not end.
  state.resampler.ratio = device_rate / 48000.0;
  state.ring = std::move(ring);
  state.channels = channels;
  return state;
}

SpeakerState make_speaker_state(std::shared_ptr<SampleRing> ring, int channels,
                                double device_rate) {
  SpeakerState state;
  // Here the ring is the input, so the quotient is inverted: a 96,000 Hz device gives 0.5.
  state.resampler.ratio = 48000.0 / device_rate;
  state.ring = std::move(ring);
  state.channels = channels;
  return state;
}

template <class T>
void on_mic_data(MicState& state, const T* samples, size_t count) {
  const size_t channels = static_cast<size_t>(std::max(state.channels, 1));
  for (size_t f = 0; f + channels <= count; f += channels) {
    const float left = to_f32(samples[f]);
    const float right = channels >= 2 ? to_f32(samples[f + 1]) : left;
    state.resampler.queue.push_back({left, right});
  }
  state.out.clear();
  // At ratio 1 the newest frame stays queued to interpolate with the next buffer, so a first
  // buffer of 480 frames yields 479.
  while (auto frame = resample_next(state.resampler)) {
    state.out.push_back(frame->left);
    state.out.push_back(frame->right);
  }
  if (!state.out.empty()) state.ring->push(state.out);
}

template <class T>
void on_speaker_data(SpeakerState& state, T* samples, size_t count) {
  const size_t channels = static_cast<size_t>(std::max(state.channels, 1));
  const size_t frames = count / channels;
  // The 2 extra frames cover a fractional starting position and the right-hand neighbour of the
  // last read: 480 frames at ratio 0.5 need 242.
  const size_t need =
      static_cast<size_t>(std::ceil(static_cast<double>(frames) * state.resampler.ratio)) + 2;
  Resampler& r = state.resampler;
  if (r.queue.size() < need) {
    // Only what this buffer needs: a lone left sample at the end of the ring is thrown away.
    state.in.resize((need - r.queue.size()) * 2);
    const size_t got = state.ring->take(state.in);
    for (size_t i = 0; i + 1 < got; i += 2) r.queue.push_back({state.in[i], state.in[i + 1]});
  }
  for (size_t f = 0; f < frames; ++f) {
    // When the ring ran short the rest is silence, and the read position stays where it was.
    const StereoFrame frame = resample_next(r).value_or(StereoFrame{});
    T* out = samples + f * channels;
    if (channels == 1) {
      out[0] = from_f32<T>((frame.left + frame.right) * 0.5f);
      continue;
    }
    out[0] = from_f32<T>(frame.left);
    out[1] = from_f32<T>(frame.right);
    // Silence goes through from_f32 because for uint16_t it is 32768, not 0.
    for (size_t c = 2; c < channels; ++c) out[c] = from_f32<T>(0.0f);
  }
  for (size_t i = frames * channels; i < count; ++i) samples[i] = from_f32<T>(0.0f);
}

// The header only declares these templates, so other sources can link just the types instantiated
// here.
template void on_mic_data<float>(MicState&, const float*, size_t);
template void on_mic_data<int32_t>(MicState&, const int32_t*, size_t);
template void on_mic_data<int16_t>(MicState&, const int16_t*, size_t);
template void on_mic_data<uint16_t>(MicState&, const uint16_t*, size_t);
template void on_speaker_data<float>(SpeakerState&, float*, size_t);
template void on_speaker_data<int32_t>(SpeakerState&, int32_t*, size_t);
template void on_speaker_data<int16_t>(SpeakerState&, int16_t*, size_t);
template void on_speaker_data<uint16_t>(SpeakerState&, uint16_t*, size_t);

namespace {

template <class T>
DataCallback mic_callback(MicState state) {
  // Copies of a std::function share this one state, so they all continue the same queue and
  // position.
  auto shared = std::make_shared<MicState>(std::move(state));
  return [shared](void* samples, size_t count) {
    on_mic_data<T>(*shared, static_cast<const T*>(samples), count);
  };
}

template <class T>
DataCallback speaker_callback(SpeakerState state) {
  auto shared = std::make_shared<SpeakerState>(std::move(state));
  return [shared](void* samples, size_t count) {
    on_speaker_data<T>(*shared, static_cast<T*>(samples), count);
  };
}

}  // namespace

// The format must match the device's real sample type, because the callback casts the untyped
// buffer to it.
std::optional<DataCallback> make_mic_callback(SampleFormat format, MicState state) {
  switch (format) {
    case SampleFormat::F32: return mic_callback<float>(std::move(state));
    case SampleFormat::I32: return mic_callback<int32_t>(std::move(state));
    case SampleFormat::I16: return mic_callback<int16_t>(std::move(state));
    case SampleFormat::U16: return mic_callback<uint16_t>(std::move(state));
    default: return std::nullopt;
  }
}

std::optional<DataCallback> make_speaker_callback(SampleFormat format, SpeakerState state) {
  switch (format) {
    case SampleFormat::F32: return speaker_callback<float>(std::move(state));
    case SampleFormat::I32: return speaker_callback<int32_t>(std::move(state));
    case SampleFormat::I16: return speaker_callback<int16_t>(std::move(state));
    case SampleFormat::U16: return speaker_callback<uint16_t>(std::move(state));
    default: return std::nullopt;
  }
}

}  // namespace vesperine
