#include "platform/key_press_times.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

#include <cstdint>

namespace vesperine::x11 {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// The toolkit's connection (a new one each time the toolkit starts). Only touched while Xlib
// turns a wire event into an XEvent, which happens under the connection's own lock, and when
// the hook is installed.
WireToEvent g_standard_conversion = nullptr;
Time g_last_press = 0;

Bool press_from_wire(Display* display, XEvent* event, xEvent* wire) {
  const Bool converted = g_standard_conversion(display, event, wire);
  if (converted && event->type == KeyPress) {
    event->xkey.time = key_press_time(event->xkey.time, g_last_press);
    g_last_press = event->xkey.time;
  }
  return converted;
}

}  // namespace

unsigned long key_press_time(unsigned long time, unsigned long last) {
  // Server times are 32-bit milliseconds that wrap after 49 days: compare them as such. Only a
  // press up to a second behind the last one is moved; anything further is a wrapped clock or a
  // new server, left as it is.
  constexpr uint32_t kMoveWithin = 1000;
  const uint32_t behind = static_cast<uint32_t>(last) - static_cast<uint32_t>(time);
  if (last == 0 || behind >= kMoveWithin) return time;
  return static_cast<uint32_t>(last + 1);
}

void keep_key_presses_apart(Display* display) {
  if (!display) return;
  const WireToEvent previous = XESetWireToEvent(display, KeyPress, press_from_wire);
  if (previous != press_from_wire) g_standard_conversion = previous;
  g_last_press = 0;
}

}  // namespace vesperine::x11
