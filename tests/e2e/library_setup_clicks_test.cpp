// The real program on a private virtual X display, clicked through the library column's tabs
// and the Stream setup window's tabs (adding a destination on the way): every click changes
// what the part of the window it belongs to shows, and the program keeps running.
#include <gtest/gtest.h>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

struct Area {
  int x, y, width, height;
};

TEST(LibraryAndSetupClicks, EveryClickOpensWhatItNames) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  const std::string main = session.start({"--fresh"});
  ASSERT_FALSE(main.empty()) << "no main window";
  ASSERT_TRUE(session.settled(main)) << "the window never settled";

  // The main window opens at 1600 x 940 points in the top-left corner (no window manager).
  const Area library{12, 110, 340, 500};    // the library column below its tabs
  const Area setup{70, 100, 620, 500};      // the Stream setup window (opens at 60,60)
  const struct {
    const char* what;
    int x, y;
    Area changes;
  } clicks[] = {
      {"library: Songs & slides", 105, 85, library},
      {"library: Media", 182, 85, library},
      {"library: Breaks & ads", 252, 85, library},
      {"library: Bible", 30, 85, library},
      {"top bar: Stream setup", 1541, 31, setup},
      {"setup: the YouTube destination card", 99, 197, setup},
      {"setup: Quality & FFmpeg", 226, 109, setup},
      {"setup: Sound & screens", 334, 109, setup},
      {"setup: Church & Bible", 433, 109, setup},
      {"setup: Where to stream", 117, 109, setup},
  };
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.what);
    const auto area = [&] { return session.grab(main, click.changes.x, click.changes.y, click.changes.width,
                                                click.changes.height); };
    const Pixels before = area();
    ASSERT_GT(before.width, 0);
    session.xdotool({"mousemove", std::to_string(click.x), std::to_string(click.y), "click", "1"});
    EXPECT_TRUE(wait_until([&] { return differing_pixels(area(), before) > 500; }, 60)) << "nothing opened";
    ASSERT_TRUE(session.program_running()) << "the program ended";
    ASSERT_TRUE(session.settled(main)) << "the window never settled after the click";
  }
}

}  // namespace
}  // namespace vesperine::test
