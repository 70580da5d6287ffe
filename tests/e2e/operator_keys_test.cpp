// Keys and clicks as a hurried operator sends them, to the real program: a held Escape that
// closes a window does nothing else, taps sent in one burst (a presenter clicker) each step a
// slide, the keys act the same in the in-church window, and a double-click on END BREAK does not
// start the break again.
//
// The program handles input in the order it came, so "every key so far was handled" is seen by
// sending B twice after them: once the church screen has gone black and come back, all that came
// before has had its effect.
#include <gtest/gtest.h>

#include <functional>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

constexpr int kScreenWidth = 960, kScreenHeight = 540;
// Bounds for what a machine with every core busy may take; a passing run takes far less.
constexpr double kReaction = 60;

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
    ASSERT_TRUE(wait_until([&] { return !is_black(screen_picture()); }, 120)) << "the church screen stays black";
    // The start-up passage reaches the main window's list once the Bibles are read, which a
    // busy machine can finish seconds after the first frame: wait until both windows stay still.
    settled([this] { return session.grab(main, 0, 100, 800, 700); }, 2.0);
    welcome = settled_picture();
  }
  // Taps `key` `count` times: all at once, or a quarter of a second apart.
  void tap(const std::string& key, int count = 1, bool instant = false) {
    std::vector<std::string> args = {"key", "--clearmodifiers", "--delay", instant ? "0" : "250"};
    for (int i = 0; i < count; ++i) args.push_back(key);
    session.xdotool(args);
  }
  Pixels screen_picture() { return session.grab(screen, 0, 0, kScreenWidth, kScreenHeight); }
  static bool is_black(const Pixels& p) {
    return p.width == kScreenWidth && differing_pixels(p, {kScreenWidth, kScreenHeight, std::vector<uint32_t>(p.rgb.size())}) < 100;
  }
  // What `grab` shows once it has stopped changing (a transition over, a list filled in: a busy
  // machine can be late with either). `quiet_s`: how long it must stay the same.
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
        kReaction);
    return last;
  }
  Pixels settled_picture() { return settled([this] { return screen_picture(); }); }
  // The church screen once every key sent before has been handled (see the top of the file).
  // The keys go to whichever window has the keyboard.
  Pixels after_keys_so_far() {
    tap("b");
    EXPECT_TRUE(wait_until([&] { return is_black(screen_picture()); }, kReaction)) << "B did not black the screen";
    tap("b");
    EXPECT_TRUE(wait_until([&] { return !is_black(screen_picture()); }, kReaction)) << "B did not bring it back";
    return settled_picture();
  }
  bool screen_shows(const Pixels& expected) {
    return wait_until([&] { return differing_pixels(screen_picture(), expected) < 100; }, kReaction);
  }
  void focus(const std::string& window) { session.xdotool({"windowfocus", "--sync", window}); }

  OperatorSession session;
  std::string main, screen;
  Pixels welcome;  // the church screen at start
};

TEST_F(OperatorKeysTest, HeldEscapeClosesStreamSetupAndLeavesTheOutputs) {
  tap("Right");
  const Pixels showing = after_keys_so_far();
  ASSERT_GT(differing_pixels(showing, welcome), 1000u) << "Right did not show a slide";
  // A band of the main window that the Stream setup window covers while it is open.
  const auto setup_area = [&] { return session.grab(main, 100, 120, 400, 200); };
  const Pixels closed = settled(setup_area);
  session.xdotool({"mousemove", "1541", "31", "click", "1"});  // top bar: Stream setup
  ASSERT_TRUE(wait_until([&] { return differing_pixels(setup_area(), closed) > 2000; }, kReaction))
      << "setup did not open";

  session.xdotool({"mousemove", "700", "900"});  // off the setup window
  session.xdotool({"keydown", "Escape"});
  pause_s(0.5);  // held long enough for the keyboard to repeat it
  session.xdotool({"keyup", "Escape"});
  EXPECT_TRUE(wait_until([&] { return differing_pixels(setup_area(), closed) < 100; }, kReaction))
      << "Stream setup is still open";
  EXPECT_LT(differing_pixels(after_keys_so_far(), showing), 100u) << "the church screen changed";
  // Escape pressed again, now with no window open, clears the slide: it did reach the program.
  tap("Escape");
  EXPECT_GT(differing_pixels(after_keys_so_far(), showing), 1000u);
}

TEST_F(OperatorKeysTest, TenInstantTapsStepTenSlides) {
  tap("Right");  // into the passage
  tap("Right", 10);
  const Pixels ten_on = after_keys_so_far();
  tap("Left", 10);
  ASSERT_GT(differing_pixels(after_keys_so_far(), ten_on), 1000u) << "the slides look alike";
  tap("Right", 10, true);
  EXPECT_LT(differing_pixels(after_keys_so_far(), ten_on), 100u) << "not ten slides on";
}

TEST_F(OperatorKeysTest, KeysPressedInTheInChurchWindowActAsInTheMainWindow) {
  focus(screen);
  tap("Right");
  ASSERT_TRUE(wait_until([&] { return differing_pixels(screen_picture(), welcome) > 1000; }, kReaction))
      << "Right in the in-church window changed nothing";
  const Pixels first = after_keys_so_far();
  tap("Right");
  ASSERT_GT(differing_pixels(after_keys_so_far(), first), 1000u) << "the second Right changed nothing";
  // One slide at a time: one step back, from the main window, shows the first slide again.
  focus(main);
  tap("Left");
  EXPECT_TRUE(screen_shows(first)) << "Right stepped more than one slide";
  focus(screen);
  tap("b");
  EXPECT_TRUE(wait_until([&] { return is_black(screen_picture()); }, kReaction)) << "B did not black the screen";
}

TEST_F(OperatorKeysTest, ADoubleClickOnEndBreakEndsTheBreakForGood) {
  // START BREAK; END BREAK takes its place, wider, over the same point.
  session.xdotool({"mousemove", "1110", "31", "click", "1"});
  ASSERT_TRUE(wait_until([&] { return differing_pixels(screen_picture(), welcome) > 1000; }, kReaction))
      << "no break";
  pause_s(1.5);  // the double-click comes well after this click, as the window system counts time

  session.xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  // Had the second click started the break again, the screen would show it once the keys after
  // the clicks are handled.
  EXPECT_LT(differing_pixels(after_keys_so_far(), welcome), 100u) << "the break started again";
}

}  // namespace
}  // namespace vesperine::test
