/*
 * Hands out byte buffers by exact size and takes them back for reuse. take searches the free list
 * before allocating, and publish wraps the bytes in a shared pointer whose deleter puts them back
 * on that list. The list and counter live in a shared State that deleters reference weakly, so a
 * frame may outlive its pool.
 */
#include "engine/frame_pool.h"

#include <atomic>
#include <utility>

namespace vesperine {

namespace {

uint64_t new_buffer_id() {
  static std::atomic<uint64_t> last{0};
  // Numbers start at 1, leaving 0 for "no number". Relaxed order is enough because only uniqueness
  // matters.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

struct FramePool::State {
  explicit State(size_t max) : max_free(max) {}
  const size_t max_free;

  // guarded by mutex
  mutable std::mutex mutex;
  std::vector<PooledBytes> free;
  uint64_t allocations = 0;

  void give_back(PooledBytes&& pooled) {
    // An empty buffer would take a slot without saving an allocation.
    if (pooled.bytes.empty()) return;
    std::lock_guard lock(mutex);
    if (free.size() < max_free) free.push_back(std::move(pooled));
  }
};

// Deleter of a published frame: returns its bytes to the pool that made it, if still alive.
struct FramePool::ReturnToPool {
  std::weak_ptr<State> pool;
  uint64_t id = 0;
  void operator()(const FrameBytes* frame) const {
    // The cast is legal because publish created the vector as non-const.
    auto* owned = const_cast<FrameBytes*>(frame);
    if (auto state = pool.lock()) state->give_back(PooledBytes{std::move(*owned), id});
    delete owned;
  }
};

FramePool::FramePool(size_t max_free) : state_(std::make_shared<State>(max_free)) {}

FramePool::~FramePool() = default;

PooledBytes FramePool::take(size_t bytes) {
  {
    std::lock_guard lock(state_->mutex);
    auto& free = state_->free;
    // Searches from the back, so the most recently returned match is reused first.
    for (size_t i = free.size(); i-- > 0;) {
      if (free[i].bytes.size() != bytes) continue;
      PooledBytes found = std::move(free[i]);
      free.erase(free.begin() + static_cast<std::ptrdiff_t>(i));
      return found;
    }
    // Buffers of another frame size will never be asked for again.
    std::erase_if(free, [bytes](const PooledBytes& b) { return b.bytes.size() != bytes; });
    if (bytes > 0) ++state_->allocations;
  }
  // Allocated and zero-filled outside the lock, so threads returning frames need not wait for it.
  return PooledBytes{FrameBytes(bytes, 0), new_buffer_id()};
}

void FramePool::give_back(PooledBytes pixels) { state_->give_back(std::move(pixels)); }

SharedFrame FramePool::publish(PooledBytes pixels) {
  return SharedFrame(new FrameBytes(std::move(pixels.bytes)), ReturnToPool{state_, pixels.id});
}

uint64_t FramePool::allocations() const {
  std::lock_guard lock(state_->mutex);
  return state_->allocations;
}

size_t FramePool::free_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->free.size();
}

}  // namespace vesperine
