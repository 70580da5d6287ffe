#include "engine/frame_pool.h"

#include <utility>

namespace vesperine {

struct FramePool::State {
  explicit State(size_t max) : max_free(max) {}
  const size_t max_free;

  // guarded by mutex
  mutable std::mutex mutex;
  std::vector<FrameBytes> free;
  uint64_t allocations = 0;

  void give_back(FrameBytes&& bytes) {
    if (bytes.empty()) return;
    std::lock_guard lock(mutex);
    if (free.size() < max_free) free.push_back(std::move(bytes));
  }
};

// Deleter of a published frame: returns its bytes to the pool that made it, if still alive.
struct FramePool::ReturnToPool {
  std::weak_ptr<State> pool;
  void operator()(const FrameBytes* frame) const {
    auto* owned = const_cast<FrameBytes*>(frame);
    if (auto state = pool.lock()) state->give_back(std::move(*owned));
    delete owned;
  }
};

FramePool::FramePool(size_t max_free) : state_(std::make_shared<State>(max_free)) {}

FramePool::~FramePool() = default;

FrameBytes FramePool::take(size_t bytes) {
  {
    std::lock_guard lock(state_->mutex);
    auto& free = state_->free;
    for (size_t i = free.size(); i-- > 0;) {
      if (free[i].size() != bytes) continue;
      FrameBytes found = std::move(free[i]);
      free.erase(free.begin() + static_cast<std::ptrdiff_t>(i));
      return found;
    }
    // Buffers of another frame size will never be asked for again.
    std::erase_if(free, [bytes](const FrameBytes& b) { return b.size() != bytes; });
    if (bytes > 0) ++state_->allocations;
  }
  return FrameBytes(bytes, 0);
}

void FramePool::give_back(FrameBytes pixels) { state_->give_back(std::move(pixels)); }

SharedFrame FramePool::publish(FrameBytes pixels) {
  return SharedFrame(new FrameBytes(std::move(pixels)), ReturnToPool{state_});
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
