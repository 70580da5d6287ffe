/*
 * Renders one frame size over and over on its own thread until no picture is loading, then hands
 * the warmed canvas over under the mutex. The sources are held by reference, so they must outlive
 * this object.
 */
#include "engine/size_rehearsal.h"

#include <chrono>
#include <utility>

#include "canvas/frame_buffer.h"
#include "engine/canvas.h"
#include "util/thread_name.h"

namespace vesperine {

SizeRehearsal::SizeRehearsal(uint32_t width, uint32_t height, LiveState live, double t, RenderSources& sources)
    : width_(width), height_(height), thread_(&SizeRehearsal::run, this, std::move(live), t, std::ref(sources)) {}

SizeRehearsal::~SizeRehearsal() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<Canvas> SizeRehearsal::take() {
  std::lock_guard lock(mutex_);
  return std::move(done_);
}

void SizeRehearsal::run(LiveState live, double t, RenderSources& sources) {
  set_thread_name("render-prep");
  auto canvas = std::make_unique<Canvas>();
  canvas->draw_alone();
  FrameBuffer frame(static_cast<int32_t>(width_), static_cast<int32_t>(height_));
  // With 5 ms pauses, 400 tries add about 2 s; the canvas is handed over even then.
  for (int i = 0; i < kMaxTries && !stop_; ++i) {
    canvas->begin_render();
    canvas->render_output(frame, live, 0, t, sources);
    canvas->render_output(frame, live, 1, t, sources);
    if (!canvas->pictures_loading()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kTryPauseMs));
  }
  {
    std::lock_guard lock(mutex_);
    done_ = std::move(canvas);
  }
  // Set after the canvas is stored, so finished() means take() can find it.
  finished_ = true;
}

}  // namespace vesperine
