/*
 * Checks the monitor and window lists against a private X server that each server test starts and
 * fills itself. Setup goes through the test's own connection, while the lists are asked for by
 * display name, so requests have to be synced to the server before a list is read. The windows are
 * tested both without a window manager and with the root and window properties that one would set.
 */
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/monitors.h"
#include "platform/top_windows.h"
#include "platform/xvfb_server.h"

namespace vesperine {
namespace {

TEST(Monitors, OrderPrimaryThenLeftToRightThenTopToBottom) {
  // The primary p comes first although it is furthest right, then a at x -100. b and c share x 0,
  // so their y decides: 0 before 500.
  std::vector<Monitor> monitors = {{"c", 0, 500, 10, 10, false},
                                   {"b", 0, 0, 10, 10, false},
                                   {"p", 900, 0, 10, 10, true},
                                   {"a", -100, 0, 10, 10, false}};
  order_monitors(monitors);
  std::string names;
  for (const auto& m : monitors) names += m.name;
  EXPECT_EQ(names, "pabc");
}

TEST(Monitors, ListsRandrMonitorsOfTheServer) {
  VESPERINE_START_XVFB(x);
  // Without monitors of its own the server has one for the whole screen.
  const auto whole = list_monitors(x.name());
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->size(), 1u);
  EXPECT_EQ(whole->at(0).width, 1280);
  EXPECT_EQ(whole->at(0).height, 720);

  x.add_monitor("LEFT", 0, 0, 640, 720, false, true);
  x.add_monitor("RIGHT", 640, 0, 640, 720, true, false);
  const auto monitors = list_monitors(x.name());
  ASSERT_TRUE(monitors);
  // RIGHT was added last and lies further right, but comes first because it is the primary.
  const std::vector<Monitor> expected = {{"RIGHT", 640, 0, 640, 720, true},
                                         {"LEFT", 0, 0, 640, 720, false}};
  EXPECT_EQ(*monitors, expected);
}

TEST(Monitors, NoServerIsNoList) {
  // An unreachable server gives no value at all, which callers can tell apart from a server with
  // an empty list.
  EXPECT_EQ(list_monitors(":vesperine-no-such-display"), std::nullopt);
  EXPECT_EQ(list_top_windows(":vesperine-no-such-display"), std::nullopt);
}

// The result points into the given vector, so it is valid only as long as that vector lives
// unchanged; null means no window has this owner.
const TopWindow* find(const std::vector<TopWindow>& windows, const std::string& owner) {
  const auto it = std::find_if(windows.begin(), windows.end(),
                               [&](const TopWindow& w) { return w.owner == owner; });
  return it == windows.end() ? nullptr : &*it;
}

TEST(TopWindows, WithoutAWindowManagerTheMappedTopLevelWindowsFrontFirst) {
  VESPERINE_START_XVFB(x);
  x.add_window("vesperine", "Vesperine: church live & projection", 0, 0, 400, 300);
  x.add_window("Testapp", "Order\tof\nservice \xff", 50, 60, 300, 200);
  // Override-redirect windows, such as menus, bypass the window manager. This one is mapped and on
  // top, yet must not be listed.
  x.add_window("Popup", "menu", 10, 10, 200, 200, /*override_redirect=*/true);
  const Window hidden = x.add_window("Hidden", "gone", 10, 10, 200, 200);
  // Unmapping leaves the window in existence, so the list has to check whether it is shown and not
  // just whether it is there.
  XUnmapWindow(x.display(), hidden);
  XSync(x.display(), False);

  const auto windows = list_top_windows(x.name());
  ASSERT_TRUE(windows);
  // Four windows were made; the popup and the unmapped one are left out.
  ASSERT_EQ(windows->size(), 2u);
  const TopWindow& test = windows->at(0);  // created last: frontmost
  EXPECT_EQ(test.owner, "Testapp");
  EXPECT_EQ(test.title, "Order of service \xEF\xBF\xBD");  // no tab, no line feed, valid UTF-8
  EXPECT_EQ(test.x, 50);
  EXPECT_EQ(test.y, 60);
  EXPECT_EQ(test.width, 300);
  EXPECT_EQ(test.height, 200);
  EXPECT_EQ(windows->at(1).owner, "vesperine");
}

TEST(TopWindows, FollowsTheWindowManagersClientList) {
  VESPERINE_START_XVFB(x);
  Display* d = x.display();
  const Window back = x.add_window("Back", "b", 0, 0, 300, 200);
  const Window front = x.add_window("Front", "f", 100, 100, 300, 200);
  const Window dock = x.add_window("Dock", "panel", 0, 680, 1280, 40);
  const Window minimised = x.add_window("Minimised", "m", 0, 0, 300, 200);
  const Window elsewhere = x.add_window("Elsewhere", "e", 0, 0, 300, 200);
  x.add_window("Unmanaged", "u", 0, 0, 300, 200);  // not in the client list

  // Xlib takes format 32 property data as an array of long, whatever the width of long. Atom is an
  // unsigned long, so its address can be passed directly; a 32-bit integer could not.
  auto set_atoms = [d](Window w, const char* property, const char* value) {
    const Atom atom = XInternAtom(d, value, False);
    XChangeProperty(d, w, XInternAtom(d, property, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atom), 1);
  };
  auto set_cardinal = [d](Window w, const char* property, long value) {
    XChangeProperty(d, w, XInternAtom(d, property, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  };
  set_atoms(dock, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
  set_atoms(front, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL");
  set_atoms(minimised, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN");
  // Desktop 0 is the current one, so Back on desktop 0 stays in the list and Elsewhere on desktop
  // 1 drops out. Front has no desktop property and must still be listed.
  set_cardinal(DefaultRootWindow(d), "_NET_CURRENT_DESKTOP", 0);
  set_cardinal(elsewhere, "_NET_WM_DESKTOP", 1);
  set_cardinal(back, "_NET_WM_DESKTOP", 0);
  // Bottom to top, with a window that no longer exists: its errors must be swallowed, not end
  // the process through Xlib's default error handler.
  const long stacking[] = {static_cast<long>(back),      0x3fffff0,
                           static_cast<long>(dock),      static_cast<long>(minimised),
                           static_cast<long>(elsewhere), static_cast<long>(front)};
  // The count at the end is the number of entries in stacking and has to change with it.
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False),
                  XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(stacking),
                  6);
  XSync(d, False);

  const auto windows = list_top_windows(x.name());
  ASSERT_TRUE(windows);
  // Of the six entries the dock, the minimised window, the one on another desktop and the id
  // without a window drop out. The rest is turned round: the property runs bottom to top, the
  // result front to back.
  ASSERT_EQ(windows->size(), 2u);
  EXPECT_EQ(windows->at(0).owner, "Front");
  EXPECT_EQ(windows->at(0).x, 100);
  EXPECT_EQ(windows->at(1).owner, "Back");
  EXPECT_EQ(find(*windows, "Unmanaged"), nullptr);
}

}  // namespace
}  // namespace vesperine
