/*
 * The constructor looks up the display, the drawable and the copy function once, and stores them
 * together or not at all, so present needs to test only the function pointer.
 */
#include "app/partial_present.h"

#include <GLFW/glfw3.h>
#include <GL/gl.h>

#if defined(__linux__)
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>
#endif

namespace vesperine {

PartialPresent::PartialPresent(GLFWwindow* window) {
#if defined(__linux__)
  Display* display = glfwGetX11Display();
  const GLXWindow drawable = glfwGetGLXWindow(window);
  if (display == nullptr || drawable == 0) return;  // not a GLX context (EGL)
  if (!glfwExtensionSupported("GLX_MESA_copy_sub_buffer")) return;
  auto copy = reinterpret_cast<CopySubBuffer>(glfwGetProcAddress("glXCopySubBufferMESA"));
  if (copy == nullptr) return;
  display_ = display;
  drawable_ = drawable;
  copy_ = copy;
#else
  (void)window;
#endif
}

bool PartialPresent::present(int x, int y, int width, int height) const {
  if (copy_ == nullptr) return false;
  // An empty rectangle copies nothing but still answers true, since false tells the caller that
  // partial copies are unavailable.
  if (width > 0 && height > 0) copy_(display_, drawable_, x, y, width, height);
  return true;
}

}  // namespace vesperine
