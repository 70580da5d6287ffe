// Where output windows go: the letterbox, the main window's display, the projector's display
// and the last check before a window covers a display.
#include "ui_outputs/display_choice.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui_outputs/output_windows.h"

namespace vesperine::test {
namespace {

// Takes an origin and a size, not two corners: display("Display 2", 1920, 0, 1280, 1024) spans x
// from 1920 to 3200.
DisplayInfo display(std::string name, float x, float y, float w, float h) {
  return {std::move(name), DisplayRect{x, y, w, h}};
}
// A display known by name alone. Its empty rectangle matters below: such a display can't be found
// to hold the main window, and the projector choice accepts it only when the setting asks for it.
DisplayInfo no_rect(std::string name) { return {std::move(name), std::nullopt}; }

TEST(Letterbox, KeepsSixteenByNineCentredWithBars) {
  struct Case {
    float w, h;
    PictureBox expected;
  };
  const Case cases[] = {
      {1000, 1000, {0, 218.75f, 1000, 562.5f}},         // taller: bars above and below
      {1920, 800, {248.888f, 0, 1422.222f, 800}},       // wider: bars at the sides
      {1920, 1080, {0, 0, 1920, 1080}},                 // exactly 16:9
      {960, 540, {0, 0, 960, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const PictureBox box = letterbox(c.w, c.h);
    // The expected values are cut to three decimals, so an exact comparison would fail on the
    // 1920x800 row.
    EXPECT_NEAR(box.x, c.expected.x, 0.01);
    EXPECT_NEAR(box.y, c.expected.y, 0.01);
    EXPECT_NEAR(box.width, c.expected.width, 0.01);
    EXPECT_NEAR(box.height, c.expected.height, 0.01);
  }
  const PictureBox nan_height = letterbox(800, std::nanf(""));
  EXPECT_EQ(nan_height.width, 800);  // a size that is not a number keeps the width
}

TEST(MainWindowDisplay, CentreDecidesEdgesIncludedFirstWins) {
  const std::vector<DisplayInfo> two = {display("Display 1", 0, 0, 1920, 1080),
                                        display("Display 2", 1920, 0, 1280, 1024)};
  struct Case {
    // An empty window means its place is not known yet, which gives display 0. That differs from a
    // known window whose centre lies on no display, which gives an empty result.
    std::optional<WindowRect> window;
    std::optional<size_t> expected;
  };
  // The centre is the origin plus half the size: 2000 + 800 / 2 = 2400 falls in the second
  // display's 1920 to 3200. In the shared edge row 1420 + 1000 / 2 = 1920 belongs to both
  // displays, and the earlier one in the list is taken.
  const Case cases[] = {
      {std::nullopt, 0},                       // not known yet: display 0
      {WindowRect{100, 100, 800, 600}, 0},
      {WindowRect{2000, 100, 800, 600}, 1},
      {WindowRect{1420, 100, 1000, 600}, 0},  // centre exactly on the shared edge x = 1920
      {WindowRect{5000, 5000, 100, 100}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(main_window_display(c.window, two), c.expected);
  }
  // Displays without rectangles hold nothing.
  EXPECT_EQ(main_window_display(WindowRect{0, 0, 10, 10}, {no_rect("Display 1")}), std::nullopt);
}

// The setting counts displays from 1, while the operator's own display and full() count from 0, so
// setting 2 asks for full(1). A setting of 0 is read as 1. If the wanted display is the operator's
// own or beyond the list, the first other display with a rectangle is taken, and with none left
// the output opens in a window.
TEST(ProjectorChoice, PicksADisplayThatIsNotTheOperatorsOwn) {
  const auto d0 = display("Display 1 · eDP-1 (1920x1080)", 0, 0, 1920, 1080);
  const auto d1 = display("Display 2 · HDMI-1 (1920x1080)", 1920, 0, 1920, 1080);
  const auto d2 = display("Display 3 · DP-1 (1280x720)", 3840, 0, 1280, 720);
  struct Case {
    const char* name;
    std::vector<DisplayInfo> displays;
    uint64_t setting;
    std::optional<size_t> own;
    OutputWindowMode mode;
    // False in every row: having just one usable display is told as a notice, unlike the refusal
    // of the operator's own display further down, which is an error.
    bool toast_is_error;
    std::optional<std::string_view> toast;
  };
  const Case cases[] = {
      {"one display", {d0}, 2, 0, OutputWindowMode::window(), false, kOneDisplayMessage},
      {"main window on the second", {d0, d1}, 2, 1, OutputWindowMode::full(0), false, std::nullopt},
      {"wanted is free", {d0, d1}, 2, 0, OutputWindowMode::full(1), false, std::nullopt},
      {"setting 0 is display 1", {d0, d1}, 0, 1, OutputWindowMode::full(0), false, std::nullopt},
      {"no rectangle is kept", {d0, no_rect("Display 2"), d2}, 2, 0, OutputWindowMode::full(1), false, std::nullopt},
      {"beyond the list", {d0, d1}, 7, 0, OutputWindowMode::full(1), false, std::nullopt},
      {"main window off every display", {d0, d1}, 9, std::nullopt, OutputWindowMode::full(0), false, std::nullopt},
      // Kept as asked; whether that display exists is checked when the window opens.
      {"placeholders", {no_rect("Display 1"), no_rect("Display 2")}, 2, 0, OutputWindowMode::full(1), false,
       std::nullopt},
      {"placeholders, own wanted", {no_rect("Display 1"), no_rect("Display 2")}, 1, 0, OutputWindowMode::window(),
       false, kOneDisplayMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModeDecision decision = choose_projector_mode(c.displays, c.setting, c.own);
    EXPECT_EQ(decision.mode, c.mode);
    EXPECT_EQ(decision.toast.has_value(), c.toast.has_value());
    // The has_value check above does not stop the test when it fails, so both sides are tested
    // before either is dereferenced.
    if (c.toast && decision.toast) {
      EXPECT_EQ(*decision.toast, *c.toast);
    }
    EXPECT_EQ(decision.error, c.toast_is_error);
  }
}

// The label keeps the part of the name before " · " or, without that, before " (". An index past
// the list falls back to its number counted from 1, so full(5) reads "Display 6".
TEST(ModeLabel, ShortDisplayNames) {
  const std::vector<std::string> names = {"Display 1 · eDP-1 (1920x1080)", "Projector (1280x720)", "Plain"};
  struct Case {
    OutputWindowMode mode;
    const char* expected;
  };
  const Case cases[] = {
      {OutputWindowMode::closed(), "No output window"},
      {OutputWindowMode::window(), "Open in a window"},
      {OutputWindowMode::mini(), "Mini window on top"},
      {OutputWindowMode::full(0), "Full screen on Display 1"},
      {OutputWindowMode::full(1), "Full screen on Projector"},
      {OutputWindowMode::full(2), "Full screen on Plain"},
      {OutputWindowMode::full(5), "Full screen on Display 6"},  // no such entry
  };
  for (const Case& c : cases) EXPECT_EQ(output_mode_label(c.mode, names), c.expected);
}

TEST(ModeRequests, FullScreenOnTheOwnDisplayBecomesAWindow) {
  const ModeDecision refused = refuse_own_display(OutputWindowMode::full(1), 1);
  EXPECT_EQ(refused.mode, OutputWindowMode::window());
  // Must be an ASSERT: the next line dereferences the toast.
  ASSERT_TRUE(refused.toast);
  EXPECT_EQ(*refused.toast, kOwnDisplayMessage);
  EXPECT_TRUE(refused.error);
  for (const auto& mode : {OutputWindowMode::full(0), OutputWindowMode::mini(), OutputWindowMode::closed()}) {
    const ModeDecision kept = refuse_own_display(mode, 1);
    EXPECT_EQ(kept.mode, mode);
    EXPECT_FALSE(kept.toast);
  }
  // With the operator's display unknown there is nothing to clash with, so the request stands.
  EXPECT_EQ(refuse_own_display(OutputWindowMode::full(0), std::nullopt).mode, OutputWindowMode::full(0));
}

TEST(FullScreenCheck, NeverFallsBackOntoTheOperatorsScreen) {
  // DesktopRect holds left, top, right and bottom, unlike WindowRect's origin and size. The right
  // display therefore spans 1920 to 3840, and the main window spans 100 to 1700, wholly on the
  // left one.
  const DesktopRect left{0, 0, 1920, 1080}, right{1920, 0, 3840, 1080};
  const WindowRect main_on_left{100, 100, 1600, 900};
  struct Case {
    const char* name;
    // Filled in the order listed rectangle, monitor rectangle, main window. The listed one decides
    // when present: in the last row the monitor is elsewhere, yet the listed display holds the
    // main window and full screen is refused. The monitor counts only when no rectangle is listed.
    FullScreenTarget target;
    OutputWindowMode expected;
    std::optional<std::string_view> toast;
  };
  const Case cases[] = {
      {"listed elsewhere", {right, std::nullopt, main_on_left}, OutputWindowMode::full(1), std::nullopt},
      {"only a monitor elsewhere", {std::nullopt, right, main_on_left}, OutputWindowMode::full(1), std::nullopt},
      {"exists nowhere", {std::nullopt, std::nullopt, main_on_left}, OutputWindowMode::window(), kOneDisplayMessage},
      {"the monitor holds the main window", {std::nullopt, left, main_on_left}, OutputWindowMode::window(),
       kOwnDisplayMessage},
      {"listed display holds the main window", {left, right, main_on_left}, OutputWindowMode::window(),
       kOwnDisplayMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModeDecision decision = check_full_screen(OutputWindowMode::full(1), c.target);
    EXPECT_EQ(decision.mode, c.expected);
    EXPECT_EQ(decision.toast.has_value(), c.toast.has_value());
    if (decision.toast && c.toast) {
      EXPECT_EQ(*decision.toast, *c.toast);
    }
  }
  // Only full screen needs a target, so an empty one leaves the mini window as it was.
  EXPECT_EQ(check_full_screen(OutputWindowMode::mini(), {}).mode, OutputWindowMode::mini());
}

TEST(OutputWindowSpec, SizesAndFlagsByMode) {
  // The first argument picks the output: 0 is the in-church screen, 1 the live stream. Both the
  // 960x540 window and the 400x225 mini window are 16:9, so the picture fills them without bars.
  const ExtraWindowSpec window = output_window_spec(0, OutputWindowMode::window(), std::nullopt);
  EXPECT_EQ(window.title, "Vesperine · In-church screen");
  EXPECT_EQ(window.width, 960);
  EXPECT_EQ(window.height, 540);
  EXPECT_TRUE(window.decorated);
  EXPECT_FALSE(window.floating);

  const ExtraWindowSpec mini = output_window_spec(1, OutputWindowMode::mini(), std::nullopt);
  EXPECT_EQ(mini.title, "Vesperine · Live stream");
  EXPECT_EQ(mini.width, 400);
  EXPECT_EQ(mini.height, 225);
  EXPECT_TRUE(mini.floating);

  // A known display is covered exactly, without spilling onto its neighbour.
  const ExtraWindowSpec full = output_window_spec(0, OutputWindowMode::full(1), DesktopRect{1920, 0, 3200, 720});
  // The size comes from the corners: 3200 - 1920 = 1280 wide and 720 - 0 = 720 high.
  ASSERT_TRUE(full.position);
  EXPECT_EQ(full.position->x, 1920);
  EXPECT_EQ(full.position->y, 0);
  EXPECT_EQ(full.width, 1280);
  EXPECT_EQ(full.height, 720);
  EXPECT_FALSE(full.decorated);
  EXPECT_FALSE(full.resizable);
  EXPECT_TRUE(full.floating);
  // With a known rectangle the display is covered by a placed, undecorated window, so no monitor
  // is asked for full screen.
  EXPECT_EQ(full.fullscreen_monitor, -1);

  // Without a rectangle there is nothing to place the window by, so the display index is passed on
  // as the monitor and the position stays empty.
  const ExtraWindowSpec system_full = output_window_spec(0, OutputWindowMode::full(2), std::nullopt);
  EXPECT_EQ(system_full.fullscreen_monitor, 2);
  EXPECT_FALSE(system_full.position);

  // A new mode is a new window.
  EXPECT_NE(output_window_key(0, OutputWindowMode::window()), output_window_key(0, OutputWindowMode::mini()));
  // The display index is part of the key, so moving full screen from one display to another also
  // counts as a new window.
  EXPECT_NE(output_window_key(0, OutputWindowMode::full(0)), output_window_key(0, OutputWindowMode::full(1)));
  // The output is part of the key too, which keeps the two outputs apart when both are in the same
  // mode.
  EXPECT_NE(output_window_key(0, OutputWindowMode::window()), output_window_key(1, OutputWindowMode::window()));
}

}  // namespace
}  // namespace vesperine::test
