/*
 * Scales pictures to the size a frame needs on a worker thread, so that drawing does not wait for
 * the resize. A request puts a job in the queue and marks its key as in progress; the worker fits
 * the picture and moves the key to the finished results, where take() collects it once. The queue,
 * the marks and the results share one mutex, which is not held while a picture is being fitted.
 * Each entry carries the frame size it was made for, and a result of another size is not handed
 * out.
 */
#include "engine/render_prep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/canvas.h"
#include "util/numeric.h"
#include "util/resize_rgba.h"
#include "util/thread_name.h"

namespace vesperine {

FitSize fitted_size(uint32_t iw, uint32_t ih, PictureMode mode, uint32_t frame_width,
                    uint32_t frame_height) {
  if (iw == 0 || ih == 0) return {};
  const double W = frame_width;
  const double H = frame_height;
  if (mode == PictureMode::Cover) {
    // The larger ratio makes both sides reach the frame: 4000x3000 on 1280x720 gives max(0.32,
    // 0.24) = 0.32, so 1280x960.
    const double scale = std::max(W / iw, H / ih);
    // A tiny allowance so that an exact fit (1280 of 4000 x 0.32) is not rounded up by the
    // last bit of the division.
    const auto side = [scale](uint32_t n) {
      return std::max<int32_t>(1, saturate_cast<int32_t>(std::ceil(n * scale - 1e-9)));
    };
    return {side(iw), side(ih)};
  }
  const double bw =
      mode == PictureMode::Fit ? W : static_cast<double>(0.2f * static_cast<float>(W));
  const double bh =
      mode == PictureMode::Fit ? H : static_cast<double>(0.12f * static_cast<float>(H));
  // The smaller ratio keeps the whole picture inside the box: with Fit, 4000x3000 on 1280x720
  // takes 0.24 and becomes 960x720.
  const double scale = std::min(bw / iw, bh / ih);
  const auto side = [scale](uint32_t n) {
    return std::max<int32_t>(1, saturate_round<int32_t>(n * scale));
  };
  return {side(iw), side(ih)};
}

std::shared_ptr<const FittedPicture> fit_picture(const Picture& picture, PictureMode mode,
                                                 uint32_t frame_width, uint32_t frame_height) {
  const uint32_t iw = picture.width;
  const uint32_t ih = picture.height;
  // A buffer shorter than its stated size is refused here, because the resize and the alpha scan
  // read from it. The null result is still stored by the worker.
  if (iw == 0 || ih == 0 || picture.pixels.size() < size_t{iw} * ih * 4) return nullptr;
  const FitSize size = fitted_size(iw, ih, mode, frame_width, frame_height);
  std::vector<uint8_t> resized(static_cast<size_t>(size.width) * size.height * 4);
  resize_rgba(picture.pixels.data(), iw, ih, resized.data(), static_cast<uint32_t>(size.width),
              static_cast<uint32_t>(size.height));
  auto fitted = std::make_shared<FittedPicture>();
  bool has_alpha = false;
  for (size_t i = 3; i < picture.pixels.size(); i += 4) {
    // Looks at the source's alpha bytes, not the resized ones; values from 250 up count as opaque.
    if (picture.pixels[i] < 250) {
      has_alpha = true;
      break;
    }
  }
  fitted->has_alpha = has_alpha;
  if (mode != PictureMode::Cover) {
    fitted->width = size.width;
    fitted->height = size.height;
    fitted->pixels = std::move(resized);
    return fitted;
  }
  // Cut the centre of the frame's size out of the cover.
  const auto W = static_cast<int32_t>(frame_width);
  const auto H = static_cast<int32_t>(frame_height);
  // Half the excess is cut from each side: a 1280x960 cover on a 1280x720 frame starts at row 120.
  const int32_t x0 = size.width > W ? (size.width - W) / 2 : 0;
  const int32_t y0 = size.height > H ? (size.height - H) / 2 : 0;
  fitted->width = std::min(W, size.width);
  fitted->height = std::min(H, size.height);
  fitted->pixels.resize(static_cast<size_t>(fitted->width) * fitted->height * 4);
  for (int32_t j = 0; j < fitted->height; ++j) {
    const uint8_t* from = resized.data() + (static_cast<size_t>(j + y0) * size.width + x0) * 4;
    std::memcpy(fitted->pixels.data() + static_cast<size_t>(j) * fitted->width * 4, from,
                static_cast<size_t>(fitted->width) * 4);
  }
  return fitted;
}

RenderPrep::RenderPrep() : thread_([this] { render_prep_thread(*this); }) {}

RenderPrep::~RenderPrep() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing its condition and going
    // to sleep. A fit already under way finishes before join() returns.
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RenderPrep::request(const Key& key, PicturePtr picture, uint32_t frame_width,
                         uint32_t frame_height) {
  if (!picture) return;
  {
    std::lock_guard lock(mutex_);
    const std::pair<uint32_t, uint32_t> size{frame_width, frame_height};
    if (auto found = in_progress_.find(key); found != in_progress_.end() && found->second == size) {
      return;
    }
    if (auto found = done_.find(key); found != done_.end() && found->second.size == size) return;
    // A full queue drops the request before marking it in progress, so the caller can simply ask
    // again later.
    if (queue_.size() >= kMaxQueued) return;
    // A request for a new size overwrites the mark of the old one, which makes the worker discard
    // the older job's result.
    in_progress_[key] = size;
    queue_.push_back(Job{key, std::move(picture), frame_width, frame_height});
  }
  wake_.notify_one();
}

std::optional<std::shared_ptr<const FittedPicture>> RenderPrep::take(const Key& key,
                                                                     uint32_t frame_width,
                                                                     uint32_t frame_height) {
  std::lock_guard lock(mutex_);
  auto found = done_.find(key);
  if (found == done_.end()) return std::nullopt;
  Done result = std::move(found->second);
  // Removed even when the size turns out not to match. An empty optional means no usable result,
  // while one holding a null pointer means the fit failed.
  done_.erase(found);
  if (result.size != std::make_pair(frame_width, frame_height)) return std::nullopt;
  return std::move(result.picture);
}

bool RenderPrep::has_result(const Key& key, uint32_t frame_width, uint32_t frame_height) {
  std::lock_guard lock(mutex_);
  const auto found = done_.find(key);
  return found != done_.end() && found->second.size == std::make_pair(frame_width, frame_height);
}

void RenderPrep::keep_only_size(uint32_t frame_width, uint32_t frame_height) {
  const std::pair<uint32_t, uint32_t> size{frame_width, frame_height};
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [&](const Job& job) {
    return std::make_pair(job.width, job.height) != size;
  });
  // A job the worker has already taken is no longer in the queue; losing its mark here is what
  // gets its result thrown away.
  std::erase_if(in_progress_, [&](const auto& entry) { return entry.second != size; });
  std::erase_if(done_, [&](const auto& entry) { return entry.second.size != size; });
}

void render_prep_thread(RenderPrep& prep) {
  set_thread_name("render-prep");
  for (;;) {
    RenderPrep::Job job;
    {
      std::unique_lock lock(prep.mutex_);
      prep.wake_.wait(lock, [&] { return prep.stopping_ || !prep.queue_.empty(); });
      if (prep.stopping_) return;
      job = std::move(prep.queue_.front());
      prep.queue_.pop_front();
    }
    auto fitted =
        fit_picture(*job.picture, static_cast<PictureMode>(job.key.second), job.width, job.height);
    std::lock_guard lock(prep.mutex_);
    const std::pair<uint32_t, uint32_t> size{job.width, job.height};
    // A clear() while fitting forgot the job: its result is for a size no longer drawn.
    auto found = prep.in_progress_.find(job.key);
    if (found == prep.in_progress_.end() || found->second != size) continue;
    prep.in_progress_.erase(found);
    // Replacing an existing key does not grow the map, so only a new key pushes out the result
    // stored longest ago.
    if (prep.done_.size() >= RenderPrep::kMaxDone && !prep.done_.contains(job.key)) {
      auto oldest = std::min_element(
          prep.done_.begin(), prep.done_.end(),
          [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
      prep.done_.erase(oldest);
    }
    prep.done_[job.key] = RenderPrep::Done{size, std::move(fitted), ++prep.done_counter_};
  }
}

}  // namespace vesperine
