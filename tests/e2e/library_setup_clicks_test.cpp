// The real program on a private virtual X display, clicked through the library column's tabs
// and the Stream setup window's tabs (adding a destination on the way): it keeps running,
// with no failed check of the window toolkit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"
#include "util/subprocess.h"
#include "xvfb_display.h"

namespace vesperine::test {
namespace {

bool click(const std::string& display, int x, int y) {
  auto run = run_and_capture({"env", "DISPLAY=" + display, "xdotool", "mousemove", std::to_string(x), std::to_string(y),
                              "click", "1"},
                             10);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a few frames
  return run && run->status.success();
}

TEST(LibraryAndSetupClicks, EveryTabOpensWithoutFailing) {
  XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  TempDir dir;
  SpawnOptions options;
  options.argv = {VESPERINE_PROGRAM, "--fresh"};
  options.extra_env = {"DISPLAY=" + x.name(), "XDG_CONFIG_HOME=" + (dir / "config").string()};
  options.pipe_stderr = false;
  options.stdout_to_null = options.stderr_to_null = true;
  auto spawned = Subprocess::spawn(options);
  ASSERT_TRUE(spawned) << spawned.error();
  std::unique_ptr<Subprocess> program = std::move(spawned).value();
  ASSERT_TRUE(wait_for_vesperine_window(x.name(), 120));
  std::this_thread::sleep_for(std::chrono::seconds(2));

  // The main window opens at 1600 x 940 points in the top-left corner (no window manager).
  const std::pair<int, int> points[] = {
      {105, 85}, {182, 85}, {252, 85}, {30, 85},  // library: Songs & slides, Media, Breaks & ads, Bible
      {1541, 31},                                 // top bar: Stream setup
      {99, 197},                                  // YouTube: a destination card
      {226, 109}, {334, 109}, {433, 109}, {117, 109},  // setup: Quality, Sound, Church & Bible, Where to stream
  };
  for (const auto& [px, py] : points) {
    ASSERT_TRUE(click(x.name(), px, py));
    ASSERT_FALSE(program->try_wait()) << "the program ended after a click at " << px << "," << py;
  }
  program->stop(5.0);
}

}  // namespace
}  // namespace vesperine::test
