/*
 * Asks the X server for its active monitors over a connection opened for the one call, and returns
 * them sorted. RandR monitors are used where the server has version 1.5 or later. When that yields
 * nothing usable, one entry covering the default screen stands in, so a server that answers gives
 * at least one monitor.
 */
#include "platform/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <tuple>

#include "platform/x11_connection.h"
#include "platform/x11_text.h"

namespace vesperine {

void order_monitors(std::vector<Monitor>& monitors) {
  // False sorts before true, hence the negated flag: a primary at x 1920 comes before another
  // monitor at x 0. Full ties keep the server's order.
  std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor& a, const Monitor& b) {
    return std::make_tuple(!a.primary, a.x, a.y) < std::make_tuple(!b.primary, b.x, b.y);
  });
}

std::optional<std::vector<Monitor>> list_monitors(const std::string& display_name) {
  auto connection = x11::Connection::open(display_name);
  if (!connection) return std::nullopt;
  Display* display = connection->display();
  const Window root = DefaultRootWindow(display);

  std::vector<Monitor> monitors;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5, so 1.4 goes on to the whole-screen entry below, while 1.5 and
  // 2.0 pass.
  if (XRRQueryExtension(display, &event_base, &error_base) &&
      XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; info && i < count; ++i) {
      if (info[i].width <= 0 || info[i].height <= 0) continue;
      Monitor monitor;
      monitor.name = x11::atom_name(display, info[i].name);
      // The number is the place in the server's list, counted before sorting and including skipped
      // entries.
      if (monitor.name.empty()) monitor.name = "Monitor " + std::to_string(i + 1);
      monitor.x = info[i].x;
      monitor.y = info[i].y;
      monitor.width = info[i].width;
      monitor.height = info[i].height;
      monitor.primary = info[i].primary != 0;
      monitors.push_back(std::move(monitor));
    }
    if (info) XRRFreeMonitors(info);
  }
  if (monitors.empty()) {
    const int screen = DefaultScreen(display);
    monitors.push_back({"Screen", 0, 0, DisplayWidth(display, screen),
                        DisplayHeight(display, screen), true});
  }
  order_monitors(monitors);
  return monitors;
}

}  // namespace vesperine
