#include "app/toolkit_display.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace vesperine {

_XDisplay* toolkit_x11_display() { return glfwGetX11Display(); }

}  // namespace vesperine
