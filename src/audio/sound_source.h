// One playing sound file or video sound track, as the mixer holds it under its key.
// Threads: owned by Audio's `sources` map (mixer and play_file/fade_out callers, under that lock);
// the decoder reader holds only the sending end of `rx`'s channel and the `stop` flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "util/channel.h"
#include "util/subprocess.h"

namespace vesperine {

enum class SoundKind : uint8_t { Music = 0, Media = 1 };

// A decoded block from a sound file's reader: interleaved stereo f32 samples.
using DecodedBlock = std::vector<float>;

// Decoded blocks that may wait between a decoder reader and the mixer (about 0.6 s).
inline constexpr size_t kDecodedBlockCapacity = 6;

// The FFmpeg decoder of one sound, shared between the source and whoever removes it.
struct ChildSlot {
  std::mutex mutex;
  std::unique_ptr<Subprocess> child;  // guarded by mutex; null when it failed to start
};

struct SoundSource {
  Receiver<DecodedBlock> rx;
  std::deque<float> ring;  // decoded samples not yet mixed
  std::shared_ptr<ChildSlot> child = std::make_shared<ChildSlot>();
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  uint64_t position = 0;  // stereo frames mixed so far
  float gain = 0.0f;      // moved toward `target` by `step` once per frame
  float target = 1.0f;
  float step = 1.0f;
  SoundKind kind = SoundKind::Music;
  bool ended = false;   // the decoder's channel is closed
  bool fading = false;  // removed without a FinishedSound once gain <= 0.0005

  // Sets `stop`, kills and waits for the decoder. Safe to call more than once.
  void shut_down();
};

}  // namespace vesperine
