// The times the X server stamped on mouse button presses, for judging double-clicks.
//
// The window toolkit (GLFW 3.3) passes a press on without its time, and a frame can come long
// after the press: when frames are slow, frame times make the second click of a double-click
// look like a new click, and clicks that queued up look like a double-click. The server's time is
// kept for each press as Xlib reads it, in order, until the toolkit's callback for that press
// takes it.
#pragma once

#include <optional>

struct _XDisplay;

namespace vesperine::x11 {

// From now on, the server time of every button press read from `display` is kept. Call for the
// toolkit's one connection each time it opens, before any event is read.
void keep_button_press_times(_XDisplay* display);

// The server time, in seconds, of the oldest kept press of X button `button` (1 left, 2 middle,
// 3 right) in window `window`, which is then forgotten with the presses kept before it (the
// toolkit passed those on as something else, or dropped them). None when no such press is kept.
// The times count on from the first press kept, across the server clock's 49-day wrap.
std::optional<double> take_button_press_time(unsigned long window, unsigned int button);

}  // namespace vesperine::x11
