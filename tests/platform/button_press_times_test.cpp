// Mouse presses read from a real X server: each keeps the time the server stamped on it until
// the press it belongs to is reported.
#include "platform/button_press_times.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/xvfb_server.h"
#include "util/subprocess.h"

namespace vesperine {
namespace {

TEST(ButtonPressTimes, EachPressKeepsItsServerTimeUntilTaken) {
  VESPERINE_START_XVFB(x);
  Display* display = x.display();
  x11::keep_button_press_times(display);
  const Window window = x.add_window("clicks", "clicks", 0, 0, 200, 200);
  XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask);
  XSync(display, False);

  // A left click, a right click, then a left click 300 ms later, as a person clicks.
  const std::string display_env = "DISPLAY=" + x.name();
  const auto sent = run_and_capture({"env", display_env, "xdotool", "mousemove", "100", "100", "click", "1", "click", "3",
                                     "sleep", "0.3", "click", "1"},
                                    20);
  ASSERT_TRUE(sent && sent->status.success()) << "xdotool did not run";
  ASSERT_EQ(x.read_events(ButtonPress, 3, 10).size(), 3u);

  // The right click is reported first: the left click before it is not its press.
  const auto right = x11::take_button_press_time(window, 3);
  ASSERT_TRUE(right);
  // The left click before it was passed over (reported as something else, or dropped): the next
  // left press reported is the last one.
  const auto last_left = x11::take_button_press_time(window, 1);
  ASSERT_TRUE(last_left);
  EXPECT_GE(*last_left - *right, 0.29);
  EXPECT_LT(*last_left - *right, 5.0);
  EXPECT_FALSE(x11::take_button_press_time(window, 1)) << "each press is taken once";
  EXPECT_FALSE(x11::take_button_press_time(window + 1, 3)) << "another window's press";
}

}  // namespace
}  // namespace vesperine
