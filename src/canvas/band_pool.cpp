/*
 * Publishes one drawing job at a time under the lock, draws band 0 on the calling thread and
 * sleeps until the workers have counted `pending_` down to zero. A changed `generation_`, not the
 * job pointer, tells a worker that there is work, so it draws its band once per run. Destruction
 * raises `stop_` under the same lock and joins the threads.
 */
#include "canvas/band_pool.h"

#include <string>

#include "util/thread_name.h"

namespace vesperine {

BandPool::BandPool() {
  for (int i = 0; i < kWorkers; ++i) {
    threads_[static_cast<size_t>(i)] = std::thread([this, i] { worker(i + 1); });
  }
}

BandPool::~BandPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Each band ends where the next begins, so rounding loses no row: 10 rows split into 2, 3, 2 and
// 3.
std::pair<int32_t, int32_t> BandPool::rows_of(int b, int32_t begin, int32_t end) {
  const int64_t rows = std::max<int64_t>(0, int64_t{end} - begin);
  return {static_cast<int32_t>(begin + rows * b / kBands),
          static_cast<int32_t>(begin + rows * (b + 1) / kBands)};
}

void BandPool::run(int32_t begin, int32_t end, const Band& band) {
  {
    std::lock_guard lock(mutex_);
    job_ = &band;
    begin_ = begin;
    end_ = end;
    pending_ = kWorkers;
    ++generation_;
  }
  wake_.notify_all();
  const auto [y0, y1] = rows_of(0, begin, end);
  if (y0 < y1) band(0, y0, y1);
  std::unique_lock lock(mutex_);
  // The workers use the caller's `band` through a pointer, so run() must not return before they
  // finish.
  done_.wait(lock, [this] { return pending_ == 0; });
  job_ = nullptr;
}

void BandPool::worker(int b) {
  set_thread_name("band-" + std::to_string(b));
  uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    const Band* job = job_;
    const auto [y0, y1] = rows_of(b, begin_, end_);
    lock.unlock();
    if (y0 < y1) (*job)(b, y0, y1);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace vesperine
