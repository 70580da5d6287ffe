#include "app/toolkit_display.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include "platform/button_press_times.h"

namespace vesperine {

_XDisplay* toolkit_x11_display() { return glfwGetX11Display(); }

std::optional<double> toolkit_press_time(GLFWwindow* window, int button) {
  // The toolkit numbers X's buttons 1, 3 and 2 as left, right and middle, and from X's 8 on
  // (4 to 7 are the wheel) as its 3 on.
  unsigned int x_button = 0;
  switch (button) {
    case GLFW_MOUSE_BUTTON_LEFT: x_button = Button1; break;
    case GLFW_MOUSE_BUTTON_RIGHT: x_button = Button3; break;
    case GLFW_MOUSE_BUTTON_MIDDLE: x_button = Button2; break;
    default: x_button = static_cast<unsigned int>(button) + 5; break;
  }
  if (!glfwGetX11Display()) return std::nullopt;
  return x11::take_button_press_time(glfwGetX11Window(window), x_button);
}

}  // namespace vesperine
