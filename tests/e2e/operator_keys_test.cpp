// Keys and clicks as a hurried operator sends them, to the real program: a held Escape that
// closes a window does nothing else, taps sent in one burst (a presenter clicker) each step a
// slide, and a double-click on END BREAK does not start the break again.
#include <gtest/gtest.h>

#include <functional>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

constexpr double kSettle = 1.5;  // slide transitions take 0.6 s

class OperatorKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.ok()) << "Xvfb did not start";
    main = session.start({"--fresh", "--projector", "window"});
    ASSERT_FALSE(main.empty()) << "no main window";
    screen = session.wait_for_window(kScreenWindowTitle, 60);
    ASSERT_FALSE(screen.empty()) << "no in-church window";
    // Out of the way of the main window's controls; the keyboard stays with the main window.
    session.xdotool({"windowmove", screen, "960", "540"});
    // Both windows drawn: the church screen shows its picture (a busy machine draws slowly).
    const Pixels black{960, 540, std::vector<uint32_t>(960 * 540)};
    ASSERT_TRUE(wait_until([&] { return differing_pixels(screen_picture(), black) > 10000; }, 120));
    // The start-up passage reaches the main window's list once the Bibles are read, which a
    // busy machine can finish seconds after the first frame: wait until both windows stay still.
    settled([this] { return session.grab(main, 0, 100, 800, 700); }, 2.0);
    settled_picture();
  }
  // Taps `key` `count` times: all at once, or a quarter of a second apart.
  void tap(const std::string& key, int count, bool instant) {
    std::vector<std::string> args = {"key", "--clearmodifiers", "--delay", instant ? "0" : "250"};
    for (int i = 0; i < count; ++i) args.push_back(key);
    session.xdotool(args);
    pause_s(kSettle);
  }
  Pixels screen_picture() { return session.grab(screen, 0, 0, 960, 540); }
  // What `grab` shows once it has stopped changing (a transition over, a list filled in: a busy
  // machine can be late with either).
  // `quiet_s`: how long it must stay the same.
  static Pixels settled(const std::function<Pixels()>& grab, double quiet_s = 0.5) {
    Pixels last = grab();
    double still_s = 0.0;
    wait_until(
        [&] {
          pause_s(0.5);
          Pixels now = grab();
          still_s = differing_pixels(now, last) < 20 ? still_s + 0.5 : 0.0;
          last = std::move(now);
          return still_s >= quiet_s;
        },
        30);
    return last;
  }
  Pixels settled_picture() { return settled([this] { return screen_picture(); }); }

  OperatorSession session;
  std::string main, screen;
};

TEST_F(OperatorKeysTest, HeldEscapeClosesStreamSetupAndLeavesTheOutputs) {
  tap("Right", 1, false);
  const Pixels showing = settled_picture();
  // A band of the main window that the Stream setup window covers while it is open.
  const auto setup_area = [&] { return session.grab(main, 100, 120, 400, 200); };
  const Pixels closed = settled(setup_area);
  session.xdotool({"mousemove", "1541", "31", "click", "1"});  // top bar: Stream setup
  ASSERT_TRUE(wait_until([&] { return differing_pixels(setup_area(), closed) > 2000; }, 10)) << "setup did not open";

  session.xdotool({"mousemove", "700", "900"});  // off the setup window
  session.xdotool({"keydown", "Escape"});
  pause_s(0.5);
  session.xdotool({"keyup", "Escape"});
  pause_s(kSettle);
  EXPECT_LT(differing_pixels(setup_area(), closed), 100u) << "Stream setup is still open";
  EXPECT_LT(differing_pixels(screen_picture(), showing), 100u) << "the church screen changed";
  // Escape pressed again, now with no window open, clears the slide: it did reach the program.
  tap("Escape", 1, false);
  EXPECT_GT(differing_pixels(screen_picture(), showing), 1000u);
}

TEST_F(OperatorKeysTest, TenInstantTapsStepTenSlides) {
  tap("Right", 1, false);  // into the passage
  tap("Right", 10, false);
  const Pixels ten_on = settled_picture();
  tap("Left", 10, false);
  ASSERT_GT(differing_pixels(settled_picture(), ten_on), 1000u) << "the slides look alike";
  tap("Right", 10, true);
  // A loaded machine takes a while for the twenty frames and the transitions.
  EXPECT_TRUE(wait_until([&] { return differing_pixels(screen_picture(), ten_on) < 100; }, 30))
      << "not ten slides on";
}

TEST_F(OperatorKeysTest, ADoubleClickOnEndBreakEndsTheBreakForGood) {
  const Pixels slide = settled_picture();
  // START BREAK; END BREAK takes its place, wider, over the same point.
  session.xdotool({"mousemove", "1110", "31", "click", "1"});
  ASSERT_TRUE(wait_until([&] { return differing_pixels(screen_picture(), slide) > 1000; }, 30)) << "no break";
  pause_s(1.5);  // well past the double-click time

  session.xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_TRUE(wait_until([&] { return differing_pixels(screen_picture(), slide) < 100; }, 30))
      << "the break did not end";
  pause_s(3);
  EXPECT_LT(differing_pixels(screen_picture(), slide), 100u) << "the break started again";
}

}  // namespace
}  // namespace vesperine::test
