// Recycles the byte buffers of published output frames, so a render at 1080p does not
// allocate (and page-fault in) two fresh 8 MB buffers 30 times a second.
//
// Threads: the compositor takes and publishes; any thread (UI, encoders, output windows) may
// drop the last reference to a published frame, which hands its bytes back under the pool's
// lock. A published frame is never written again while anyone holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vesperine {

// One published output frame: width x height x 4 bytes, RGBA, rows top to bottom, no gaps.
using FrameBytes = std::vector<uint8_t>;
using SharedFrame = std::shared_ptr<const FrameBytes>;

// What a renderer knows a frame it drew to hold: the pixels of plate `plate` (a serial no other
// plate ever has; 0: nothing known) but for rows [begin, end). Two frames of one size from the
// same plate can differ only in the rows either of them drew over it.
struct PlateRows {
  uint64_t plate = 0;
  int32_t begin = 0;
  int32_t end = 0;
};

// A buffer of the pool with its number: the buffer keeps it while it is taken, published and
// taken again, and no other buffer (of any pool) ever gets it, so a renderer may remember what
// it left in the buffer by that number.
struct PooledBytes {
  FrameBytes bytes;
  uint64_t id = 0;
};

class FramePool {
 public:
  // Buffers kept for reuse at most; beyond that a returned buffer is freed. Published frames
  // in flight (two outputs, the UI's copies, an encoder's queue) do not count.
  static constexpr size_t kDefaultMaxFree = 6;

  explicit FramePool(size_t max_free = kDefaultMaxFree);
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  // A buffer of exactly `bytes` bytes. A recycled buffer keeps the bytes of an old frame;
  // a new one is zero-filled.
  PooledBytes take(size_t bytes);

  // Keeps a buffer that was taken but not published for the next take.
  void give_back(PooledBytes pixels);

  // Shares the bytes read-only; when the last holder lets go they return to this pool with
  // their number (or are freed, if the pool is gone by then).
  SharedFrame publish(PooledBytes pixels);

  // Buffers allocated because none of the right size was free (for tests and statistics).
  uint64_t allocations() const;
  size_t free_count() const;

 private:
  struct State;
  struct ReturnToPool;
  std::shared_ptr<State> state_;
};

}  // namespace vesperine
