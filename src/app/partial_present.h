// Shows only a changed part of a window's back buffer, where the window system allows it; the
// rest of the window keeps what it showed. A swap shows the whole buffer: with software OpenGL
// that copies every pixel of the window to the X server on every frame, even for a blinking dot.
// On X11 this uses GLX_MESA_copy_sub_buffer (Mesa's drivers, software rendering included);
// where it is missing the caller swaps as before.
// Threads: the UI thread, with the window's GL context current.
#pragma once

struct GLFWwindow;

namespace vesperine {

class PartialPresent {
 public:
  // Looks for the window system's facility; the window's context must be current.
  explicit PartialPresent(GLFWwindow* window);
  bool available() const { return copy_ != nullptr; }
  // Shows the back buffer's rectangle (framebuffer pixels, origin bottom left) in the window
  // and leaves the back buffer as it is. False when not available.
  bool present(int x, int y, int width, int height) const;

 private:
  using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width,
                                 int height);
  void* display_ = nullptr;
  unsigned long drawable_ = 0;
  CopySubBuffer copy_ = nullptr;
};

}  // namespace vesperine
