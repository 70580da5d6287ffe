// A framebuffer of the main window's own that keeps its pixels between frames: a frame that
// changes a small part of the window is drawn there only in that part, then copied to the window:
// the whole picture before a swap (a window's own back buffer holds nothing dependable after
// one), only that part where the window system can show a part alone.
// Threads: the UI thread, with the main window's GL context current (framebuffers are not
// shared between contexts).
#pragma once

namespace vesperine {

class OffscreenTarget {
 public:
  enum class Bound { Kept, New, Failed };

  OffscreenTarget() = default;
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  // Binds it for drawing at this size: Kept when it still holds the last frame, New when it was
  // (re)made and holds nothing, Failed when the driver refused it (the window's own buffer is
  // bound then).
  Bound bind(int width, int height);
  // Copies it to the window's back buffer and leaves the window's buffer bound.
  void copy_to_window();
  // The same for one rectangle only (framebuffer pixels, origin bottom left).
  void copy_to_window(int x, int y, int width, int height);
  // Frees the GL objects; the context must be current.
  void release();

 private:
  unsigned int framebuffer_ = 0;
  unsigned int color_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace vesperine
