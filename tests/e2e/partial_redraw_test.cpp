// The main window redraws and shows only the part that changed when a change is small: what it
// shows afterwards must be exactly what a whole redraw of the same state shows.
#include <gtest/gtest.h>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

// The window above its status line (which shows the last render's time, so it changes).
Pixels window_without_status(OperatorSession& session, const std::string& main) {
  return session.grab(main, 0, 0, 1600, 900);
}

Pixels settled(OperatorSession& session, const std::string& main) {
  Pixels last;
  wait_until(
      [&] {
        Pixels now = window_without_status(session, main);
        const bool still = now.width == 1600 && differing_pixels(now, last) == 0;
        last = std::move(now);
        if (!still) pause_s(1);
        return still;
      },
      120);
  return last;
}

TEST(PartialRedraw, SmallChangesShowWhatAWholeRedrawShows) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  const std::string main = session.start({"--fresh"});
  ASSERT_FALSE(main.empty()) << "no main window";
  const Pixels first = settled(session, main);
  ASSERT_EQ(first.width, 1600);

  // "Show" of the logo card and then of the title card: each changes its button and the stream
  // monitor's picture, small parts of the window.
  for (const int y : {566, 383}) {
    const Pixels before = window_without_status(session, main);
    session.xdotool({"mousemove", "1545", std::to_string(y), "click", "1"});
    ASSERT_TRUE(wait_until([&] { return differing_pixels(window_without_status(session, main), before) > 0; }, 60))
        << "the click at " << y << " changed nothing";
  }
  session.xdotool({"mousemove", "700", "600"});  // no hover highlight left on a button
  const Pixels shown = settled(session, main);
  EXPECT_GT(differing_pixels(shown, first), 200) << "the clicks changed nothing";

  // Unmapping and mapping the window loses its pixels, so the program draws all of it again.
  session.xdotool({"windowunmap", "--sync", main});
  session.xdotool({"windowmap", "--sync", main});
  EXPECT_TRUE(wait_until([&] { return differing_pixels(window_without_status(session, main), shown, 0) == 0; }, 60))
      << differing_pixels(window_without_status(session, main), shown, 0) << " pixels differ after the redraw";
}

}  // namespace
}  // namespace vesperine::test
