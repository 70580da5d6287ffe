// A few worker threads that draw the rows of one full-frame pass together with the calling
// thread: the rows are split into disjoint bands, one a thread, and the caller waits until every
// band is drawn. Each band has scratch of its own for scaled drawing.
//
// Threads: made and used by one thread (the compositor's); run() is not re-entered. The job and
// the count of bands still being drawn are shared with the workers under `mutex_`; each worker
// writes only the rows of its own band and its own scratch.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "canvas/frame_buffer.h"

namespace vesperine {

class BandPool {
 public:
  static constexpr int kWorkers = 3;
  static constexpr int kBands = kWorkers + 1;
  // Frames lower than this are drawn by the calling thread alone: waking the workers would
  // cost more than their share.
  static constexpr int32_t kMinHeight = 720;

  // Starts the workers ("band-1" .. "band-3").
  BandPool();
  // Stops and joins them.
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  // Calls band(b, y0, y1) for b = 0 .. kBands - 1 on rows [y0, y1) that split [begin, end) into
  // disjoint runs of about equal size (band 0 on the calling thread); returns when all are done.
  using Band = std::function<void(int band, int32_t y0, int32_t y1)>;
  void run(int32_t begin, int32_t end, const Band& band);

  // Scaled-drawing scratch of band b, for use inside run() by that band only; one for each of
  // kLayers pictures drawn in turn over the same rows, so each keeps its column tables.
  static constexpr int kLayers = 2;
  ScaleScratch& scratch(int b, int layer = 0) {
    return scratch_[static_cast<size_t>(b)][static_cast<size_t>(layer)];
  }

 private:
  void worker(int b);
  static std::pair<int32_t, int32_t> rows_of(int b, int32_t begin, int32_t end);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const Band* job_ = nullptr;  // under mutex_
  int32_t begin_ = 0;          // under mutex_
  int32_t end_ = 0;            // under mutex_
  uint64_t generation_ = 0;    // under mutex_: one more for every run
  int pending_ = 0;            // under mutex_: worker bands of this run not yet drawn
  bool stop_ = false;          // under mutex_
  std::array<std::array<ScaleScratch, kLayers>, kBands> scratch_;
  std::array<std::thread, kWorkers> threads_;
};

}  // namespace vesperine
