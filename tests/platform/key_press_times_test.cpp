// Bursts of key taps read from a real X server: each press keeps a time of its own.
#include "platform/key_press_times.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xvfb_server.h"
#include "util/subprocess.h"

namespace vesperine {
namespace {

TEST(KeyPressTimes, EveryPressOfABurstIsLaterThanTheOneBefore) {
  VESPERINE_START_XVFB(x);
  Display* display = x.display();
  x11::keep_key_presses_apart(display);
  const Window window = x.add_window("taps", "taps", 0, 0, 200, 200);
  XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
  // No window manager runs on this server, so the focus is set by hand; without it the taps would
  // not reach this window.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);

  // Ten taps sent as fast as the server takes them: several share a millisecond.
  std::vector<std::string> argv = {"env", "DISPLAY=" + x.name(), "xdotool", "key", "--delay", "0"};
  for (int i = 0; i < 10; ++i) argv.push_back("Right");
  const auto sent = run_and_capture(argv, 20);
  ASSERT_TRUE(sent && sent->status.success()) << "xdotool did not run";

  std::vector<Time> presses;
  for (const XEvent& event : x.read_events(KeyPress, 10, 10)) presses.push_back(event.xkey.time);
  ASSERT_EQ(presses.size(), 10u);
  for (size_t i = 1; i < presses.size(); ++i) EXPECT_GT(presses[i], presses[i - 1]) << "press " << i;
}

TEST(KeyPressTimes, OnlyPressesJustBehindTheLastAreMoved) {
  struct Case {
    const char* name;
    // X server times are 32-bit millisecond counts, even where unsigned long is wider, so one past
    // 0xFFFFFFFF must be 0.
    unsigned long time, last, expected;
  };
  // A press at or just behind the last one becomes last + 1: 502 after 505 gives 506. Distance is
  // measured across the wrap, so 3 after 0xFFFFFFF0 is 19 ms later and stays 3. A press far
  // behind, such as 500 after 900000, is left alone.
  const Case cases[] = {
      {"the first press", 500, 0, 500},
      {"later than the last", 501, 500, 501},
      {"the same millisecond", 500, 500, 501},
      {"behind a press that was moved on", 502, 505, 506},
      {"the server clock wrapped", 3, 0xFFFFFFF0ul, 3},
      {"the same millisecond at the wrap", 0xFFFFFFFFul, 0xFFFFFFFFul, 0},
      {"far behind: a new server", 500, 900000, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(x11::key_press_time(c.time, c.last), c.expected);
  }
}

}  // namespace
}  // namespace vesperine
