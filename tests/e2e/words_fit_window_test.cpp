// The real program at its smallest window (1180 × 720) on a virtual X display: the in-church
// monitor's header, which says the projector is open in a window, is shortened with "…" and
// ends before the edge of its tile instead of running into it ("Open in a windo").
#include <gtest/gtest.h>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

// The header row of the in-church monitor at 1180 × 720 with the columns at their widths at
// start (library 372, right column 352): its text may reach x = 585, the tile's inner edge.
constexpr int kHeaderTop = 83;
constexpr int kHeaderHeight = 16;
constexpr int kHeaderEdge = 585;

// Text is far brighter than the tile's fill, rgb(33, 37, 48).
bool ink(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) > 200;
}

Pixels settled(OperatorSession& session, const std::string& main) {
  Pixels last;
  wait_until(
      [&] {
        Pixels now = session.grab(main, 0, 0, 1180, 690);
        const bool still = now.width == 1180 && differing_pixels(now, last) == 0;
        last = std::move(now);
        if (!still) pause_s(1);
        return still;
      },
      120);
  return last;
}

TEST(WordsFitWindow, TheMonitorHeaderEndsBeforeItsTileEdgeAtTheSmallestWindow) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  const std::string main = session.start({"--fresh", "--projector", "window"});
  ASSERT_FALSE(main.empty()) << "no main window";
  // The in-church window is put beside the main window, which it would otherwise cover.
  const std::string screen = session.wait_for_window(kScreenWindowTitle, 60);
  ASSERT_FALSE(screen.empty()) << "no in-church window";
  session.xdotool({"windowmove", screen, "1200", "0"});
  session.xdotool({"windowsize", main, "1180", "720"});
  ASSERT_TRUE(wait_until([&] { return session.size_of(main) == std::make_pair(1180, 720); }, 20.0));
  // Unmapping and mapping the window makes the program draw all of it at its new size.
  session.xdotool({"windowunmap", "--sync", main});
  session.xdotool({"windowmap", "--sync", main});
  const Pixels window = settled(session, main);
  ASSERT_EQ(window.width, 1180);

  // The last columns the header's text may use hold none of it, while the text itself shows.
  int ink_at_edge = 0, ink_before = 0;
  for (int y = kHeaderTop; y < kHeaderTop + kHeaderHeight; ++y) {
    for (int x = 400; x < kHeaderEdge; ++x) {
      if (!ink(window.rgb[static_cast<size_t>(y * window.width + x)])) continue;
      (x >= kHeaderEdge - 3 ? ink_at_edge : ink_before) += 1;
    }
  }
  EXPECT_GT(ink_before, 50) << "the header's text is not where it is expected";
  EXPECT_EQ(ink_at_edge, 0) << "the header's text runs into the tile's edge";
}

}  // namespace
}  // namespace vesperine::test
