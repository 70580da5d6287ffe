#include "audio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "util/numeric.h"
#include "util/thread_name.h"

namespace vesperine {
namespace {

// Device rings are cut back to 125 ms once they hold more than 250 ms, bounding the delay.
constexpr size_t kRingTrimAbove = 24000;
constexpr size_t kRingTrimKeep = 12000;
constexpr float kMeterDecay = 0.93f;        // per 10 ms block
constexpr float kFadedOutGain = 0.0005f;    // a fading source at or below this is removed
constexpr uint64_t kMaxFramesBehind = 48000;  // further behind, the missed time is skipped

void take_peak(float& peak, float v) { peak = std::fmax(peak, std::fabs(v)); }

// Moves the source's gain one step toward its target (once per stereo frame).
void ramp(SoundSource& s) {
  if (s.gain < s.target) {
    s.gain = std::min(s.gain + s.step, s.target);
  } else if (s.gain > s.target) {
    s.gain = std::max(s.gain - s.step, s.target);
  }
}

// Pulls decoded blocks without waiting until the source holds a block's worth.
void top_up(SoundSource& s) {
  while (s.ring.size() < kBlockSamples && !s.ended) {
    RecvStatus status = RecvStatus::Empty;
    std::optional<DecodedBlock> block = s.rx.try_recv(&status);
    if (block) {
      s.ring.insert(s.ring.end(), block->begin(), block->end());
    } else {
      if (status == RecvStatus::Closed) s.ended = true;
      break;
    }
  }
}

void owe(AudioSink& sink) {
  if (sink.backlog < kMaxSinkBacklog) {
    ++sink.backlog;
  } else {
    sink.dropped->fetch_add(1);
  }
}

}  // namespace

float soft_clip(float v) {
  if (!std::isfinite(v)) return 0.0f;
  const float a = std::fabs(v);
  if (a <= 0.9f) return v;
  return std::copysign(0.9f + 0.1f * std::tanh((a - 0.9f) * 10.0f), v);
}

uint64_t Mixer::wake(double elapsed_s) {
  const uint64_t due = saturate_cast<uint64_t>(elapsed_s * kSampleRate);
  if (due > made_ && due - made_ > kMaxFramesBehind) made_ = due - kBlockFrames;
  uint64_t blocks = 0;
  while (made_ + kBlockFrames <= due) {
    make_block();
    made_ += kBlockFrames;
    ++blocks;
  }
  std::lock_guard lock(audio_->meters_mutex_);
  audio_->meters_ = levels_;
  return blocks;
}

void Mixer::make_block() {
  stream_.fill(0.0f);
  room_.fill(0.0f);
  peaks_ = Meters{};
  const Controls controls = audio_->controls();

  // Microphone: always drained and measured; onto the stream only when on and not muted for a
  // break; never into the room.
  AudioBlockSamples mic{};
  audio_->mic_ring_->pop_into(mic, kRingTrimAbove, kRingTrimKeep);
  const bool mic_to_stream = controls.mic_on && !controls.break_mute_mic;
  for (size_t i = 0; i < kBlockSamples; ++i) {
    const float v = mic[i] * controls.mic_gain;
    take_peak(peaks_.mic, v);
    if (mic_to_stream) stream_[i] += v;
  }

  mix_sources(controls);

  for (float& v : stream_) {
    v = soft_clip(v * controls.master);
    take_peak(peaks_.stream, v);
  }

  if (controls.monitor_on) {
    for (float& v : room_) {
      v = soft_clip(v * controls.room_gain);
      take_peak(peaks_.room, v);
    }
    audio_->room_ring_->push(room_, kRingTrimAbove, kRingTrimKeep);
  }

  deliver(std::make_shared<const AudioBlockSamples>(stream_));

  levels_.mic = std::fmax(levels_.mic * kMeterDecay, peaks_.mic);
  levels_.music = std::fmax(levels_.music * kMeterDecay, peaks_.music);
  levels_.media = std::fmax(levels_.media * kMeterDecay, peaks_.media);
  levels_.stream = std::fmax(levels_.stream * kMeterDecay, peaks_.stream);
  levels_.room = std::fmax(levels_.room * kMeterDecay, peaks_.room);
}

void Mixer::mix_sources(const Controls& controls) {
  std::vector<std::string> done_keys;
  std::vector<SoundSource> removed;
  {
    std::lock_guard lock(audio_->sources_mutex_);
    for (auto& [key, s] : audio_->sources_) {
      top_up(s);
      const bool music = s.kind == SoundKind::Music;
      const float kind_gain = music ? controls.music_gain : controls.media_gain;
      const bool to_stream = music ? controls.music_stream : controls.media_stream;
      const bool to_room = music ? controls.music_room : controls.media_room;
      float& peak = music ? peaks_.music : peaks_.media;
      const size_t n = std::min(s.ring.size(), kBlockSamples);
      for (size_t i = 0; i < n; ++i) {
        if (i % 2 == 0) ramp(s);
        const float v = s.ring.front() * s.gain * kind_gain;
        s.ring.pop_front();
        if (to_stream) stream_[i] += v;
        if (to_room) room_[i] += v;
        take_peak(peak, v);
      }
      s.position += n / 2;
      const bool ran_out = s.ended && s.ring.empty();
      const bool faded = s.fading && s.gain <= kFadedOutGain;
      if (ran_out || faded) done_keys.push_back(key);
    }
    for (const std::string& key : done_keys) {
      auto it = audio_->sources_.find(key);
      SoundSource& source = removed.emplace_back(std::move(it->second));
      audio_->sources_.erase(it);
      if (!source.fading) {
        std::lock_guard finished_lock(audio_->finished_mutex_);
        audio_->finished_.push_back(
            {key, static_cast<double>(source.position) / static_cast<double>(kSampleRate)});
      }
    }
  }
  if (removed.empty()) return;
  // The decoders are killed and reaped off this thread: the mixer never waits for a process
  // (one stuck in the kernel would otherwise stall every sink), and play_file and fade_out
  // callers never wait for the sources lock meanwhile.
  std::vector<std::unique_ptr<Subprocess>> children;
  for (SoundSource& source : removed) {
    source.stop->exchange(true);
    std::lock_guard lock(source.child->mutex);
    if (source.child->child) children.push_back(std::move(source.child->child));
  }
  removed.clear();  // closes the channels, which ends the readers
  if (children.empty()) return;
  auto reap = [](std::vector<std::unique_ptr<Subprocess>>& list) {
    for (auto& child : list) child->kill_and_wait();
  };
  try {
    std::thread([children = std::move(children), reap]() mutable {
      set_thread_name("sound-reap");
      reap(children);
    }).detach();
  } catch (const std::exception&) {
    reap(children);
  }
}

void Mixer::deliver(const AudioBlock& block) {
  std::lock_guard lock(audio_->sinks_mutex_);
  for (AudioSink& sink : audio_->sinks_) {
    if (!sink.connected->load() || sink.paused->load()) continue;
    if (sink.backlog > 0) {
      // Blocks owed are paid back as silence first, so the encoder's sound keeps its length.
      if (!silence_) silence_ = std::make_shared<const AudioBlockSamples>();
      while (sink.backlog > 0 && sink.tx.try_send(silence_) == SendResult::Sent) --sink.backlog;
      if (sink.backlog > 0) {
        owe(sink);
        continue;
      }
    }
    if (sink.tx.try_send(block) != SendResult::Sent) owe(sink);
  }
}

void mixer_thread(std::shared_ptr<Audio> audio) {
  set_thread_name("mixer");
  Mixer mixer(std::move(audio));
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    mixer.wake(elapsed.count());
  }
}

}  // namespace vesperine
