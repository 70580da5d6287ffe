// The window toolkit's own X connection, for the platform code that tunes how it reads events.
#pragma once

#include <optional>

struct _XDisplay;
struct GLFWwindow;

namespace vesperine {

// Null before the toolkit has started or when it does not run on X11.
_XDisplay* toolkit_x11_display();

// The X server's time, in seconds, of the press of the toolkit's mouse button `button` in `window`
// that the toolkit is reporting now (see platform/button_press_times.h); none off X11.
std::optional<double> toolkit_press_time(GLFWwindow* window, int button);

}  // namespace vesperine
