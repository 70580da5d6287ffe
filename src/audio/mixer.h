// The "mixer" thread: the one clock of the sound system. Every 10 ms of the monotonic clock it
// makes one block: microphone, music and video sound onto the stream bus; music and video sound
// (never the microphone) onto the room bus; gains, soft clip, meters; the stream block to every
// connected, unpaused sink without ever waiting.
// Threads: a Mixer is used by one thread (the "mixer" thread, or a test driving it by hand).
#pragma once

#include <cstdint>
#include <memory>

#include "audio/audio.h"

namespace vesperine {

// |v| <= 0.9 passes; above, a tanh knee toward 1.0. NaN and infinities become 0, so one bad
// sample cannot reach (and end) the encoder.
float soft_clip(float v);

// The loop's state and one wake-up of it, a pure function of the Audio's contents and the
// elapsed time handed in (the tests pass a fake clock).
class Mixer {
 public:
  explicit Mixer(std::shared_ptr<Audio> audio) : audio_(std::move(audio)) {}

  // One wake-up: makes every block due at `elapsed_s` since the start (at most one second's
  // worth: further behind, the missed time is skipped), then publishes the meters.
  // Returns the number of blocks made.
  uint64_t wake(double elapsed_s);
  // Makes one block regardless of the clock.
  void make_block();

  uint64_t frames_made() const { return made_; }

 private:
  void mix_sources(const Controls& controls);
  void deliver(const AudioBlock& block);

  std::shared_ptr<Audio> audio_;
  uint64_t made_ = 0;
  AudioBlockSamples stream_{};
  AudioBlockSamples room_{};
  Meters levels_;
  Meters peaks_;  // of the block being made
  AudioBlock silence_;  // one shared silent block for paying back what sinks are owed
};

// Runs forever on the calling thread (named "mixer").
void mixer_thread(std::shared_ptr<Audio> audio);

}  // namespace vesperine
