// Work the renderer needs once per picture but that would stall a tick: resizing a decoded
// picture for the frame (tens of milliseconds for a large picture at 1080p). The canvas asks
// for it and keeps rendering (its picture counts as still loading) until the result is there.
//
// Threads: one "render-prep" thread per canvas, started with it and joined when it goes.
// Locks: the job lock only, never held while resizing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/picture_cache.h"

namespace vesperine {

struct FittedPicture;

// How a picture is fitted: cover the frame and cut the centre, fit the frame, or fit the logo
// box (0.2 W x 0.12 H).
enum class PictureMode : uint8_t { Cover = 0, Fit = 1, LogoBox = 2 };

// The size a picture of iw x ih takes in a frame of W x H for the mode, before any cut.
struct FitSize {
  int32_t width = 0;
  int32_t height = 0;
};
FitSize fitted_size(uint32_t iw, uint32_t ih, PictureMode mode, uint32_t frame_width,
                    uint32_t frame_height);

// Resizes (triangle filter) and, for Cover, cuts the centre of the frame's size.
std::shared_ptr<const FittedPicture> fit_picture(const Picture& picture, PictureMode mode,
                                                 uint32_t frame_width, uint32_t frame_height);

class RenderPrep;
// The body of the "render-prep" thread: fits queued pictures until the RenderPrep goes.
void render_prep_thread(RenderPrep& prep);

class RenderPrep {
 public:
  // Jobs waiting at most; a request beyond it is refused and asked again at a later render.
  static constexpr size_t kMaxQueued = 32;
  // Finished pictures nobody has taken yet (the slide moved on before it arrived) kept at
  // most; the oldest goes first.
  static constexpr size_t kMaxDone = 8;

  using Key = std::pair<std::string, uint8_t>;  // path, mode

  RenderPrep();
  ~RenderPrep();  // drops waiting jobs and joins the thread
  RenderPrep(const RenderPrep&) = delete;
  RenderPrep& operator=(const RenderPrep&) = delete;

  // Queues the fitting of `picture` for the frame size, unless the same key is already queued
  // or being fitted for that size.
  void request(const Key& key, PicturePtr picture, uint32_t frame_width, uint32_t frame_height);
  // The finished picture for the key at that frame size, taken out of the results.
  std::optional<std::shared_ptr<const FittedPicture>> take(const Key& key, uint32_t frame_width,
                                                           uint32_t frame_height);
  // Whether the finished picture for the key at that frame size is waiting to be taken.
  bool has_result(const Key& key, uint32_t frame_width, uint32_t frame_height);
  // Forgets queued jobs and finished results of every other frame size (the frame size
  // changed to this one).
  void keep_only_size(uint32_t frame_width, uint32_t frame_height);

 private:
  friend void render_prep_thread(RenderPrep& prep);

  struct Job {
    Key key;
    PicturePtr picture;
    uint32_t width = 0;
    uint32_t height = 0;
  };
  // ---- guarded by mutex_ ----
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::map<Key, std::pair<uint32_t, uint32_t>> in_progress_;  // key -> frame size
  struct Done {
    std::pair<uint32_t, uint32_t> size;
    std::shared_ptr<const FittedPicture> picture;
    uint64_t order = 0;
  };
  std::map<Key, Done> done_;
  uint64_t done_counter_ = 0;
  bool stopping_ = false;

  std::thread thread_;  // last: started once everything above exists
};

}  // namespace vesperine
