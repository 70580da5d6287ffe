#include "platform/button_press_times.h"

#include <cstdint>
#include <deque>
#include <mutex>

// Last: Xlib's internal header defines min and max as macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace vesperine::x11 {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

struct KeptPress {
  Window window;
  unsigned int button;
  int64_t ms;  // on the unwrapped clock
};

// Presses read but not yet taken. Xlib may read events on any thread that waits for a reply on
// the connection, so the hook and the toolkit's callbacks share them under a lock.
struct Kept {
  std::mutex mutex;
  // guarded by mutex
  WireToEvent standard_conversion = nullptr;
  std::deque<KeptPress> presses;
  uint32_t last_raw = 0;
  int64_t last_ms = -1;  // none yet
};

Kept& kept() {
  static Kept k;
  return k;
}

// Enough for every press between two looks; a longer backlog means the callbacks stopped taking.
constexpr size_t kMostKept = 256;

Bool press_from_wire(Display* display, XEvent* event, xEvent* wire) {
  Kept& k = kept();
  std::lock_guard lock(k.mutex);
  const Bool converted = k.standard_conversion(display, event, wire);
  if (!converted || event->type != ButtonPress) return converted;
  const uint32_t raw = static_cast<uint32_t>(event->xbutton.time);
  // The server clock is 32-bit milliseconds: the step from the last press, taken as a signed
  // number, carries it across a wrap.
  k.last_ms = k.last_ms < 0 ? raw : k.last_ms + static_cast<int32_t>(raw - k.last_raw);
  k.last_raw = raw;
  if (k.presses.size() >= kMostKept) k.presses.pop_front();
  k.presses.push_back({event->xbutton.window, event->xbutton.button, k.last_ms});
  return converted;
}

}  // namespace

void keep_button_press_times(Display* display) {
  if (!display) return;
  Kept& k = kept();
  std::lock_guard lock(k.mutex);
  const WireToEvent previous = XESetWireToEvent(display, ButtonPress, press_from_wire);
  if (previous != press_from_wire) k.standard_conversion = previous;
  k.presses.clear();
  k.last_ms = -1;
}

std::optional<double> take_button_press_time(unsigned long window, unsigned int button) {
  Kept& k = kept();
  std::lock_guard lock(k.mutex);
  for (auto it = k.presses.begin(); it != k.presses.end(); ++it) {
    if (it->window != window || it->button != button) continue;
    const double seconds = static_cast<double>(it->ms) / 1000.0;
    k.presses.erase(k.presses.begin(), it + 1);
    return seconds;
  }
  return std::nullopt;
}

}  // namespace vesperine::x11
