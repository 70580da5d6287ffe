// Resizing the real program's main window while something on it moves: each new size is drawn
// whole, not as the old picture with only the moving parts redrawn over it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

constexpr int kStatusHeight = 28;

TEST(Resize, EachNewSizeIsDrawnWholeWhileTheTickerMoves) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  const std::string main = session.start({"--fresh"});
  ASSERT_FALSE(main.empty()) << "no main window";
  // The two corners that stay where they are at any size: the mark and name at the top left,
  // the start of the status line at the bottom left.
  struct Corners {
    Pixels top, bottom;
  };
  const auto corners = [&] {
    const int height = session.size_of(main).second;
    return Corners{session.grab(main, 0, 0, 260, 56), session.grab(main, 0, height - kStatusHeight, 200, kStatusHeight)};
  };
  const auto differing = [](const Corners& a, const Corners& b) {
    return differing_pixels(a.top, b.top) + differing_pixels(a.bottom, b.bottom);
  };
  // The stream monitor, where the ticker runs.
  const auto monitor = [&] { return session.grab(main, 830, 260, 390, 70); };
  ASSERT_TRUE(wait_until([&] { return differing_pixels(monitor(), Pixels{}) > 0; }, 120));
  const Pixels still = monitor();
  session.xdotool({"mousemove", "1545", "505", "click", "1"});  // Ticker: SHOW
  session.xdotool({"mousemove", "1900", "1060"});  // off the window: no hover highlight
  ASSERT_TRUE(wait_until([&] { return differing_pixels(monitor(), still) > 200; }, 60)) << "no ticker";
  // The status line's dot turns green once FFmpeg is found, a moment after start.
  const auto ffmpeg_found = [&] {
    const Pixels dot = session.grab(main, 14, session.size_of(main).second - 13, 1, 1);
    if (dot.rgb.empty()) return false;
    const int red = static_cast<int>(dot.rgb[0] >> 16), green = static_cast<int>((dot.rgb[0] >> 8) & 0xff);
    return green > red + 80;
  };
  ASSERT_TRUE(wait_until(ffmpeg_found, 60)) << "the status line never said FFmpeg is ready";
  Corners expected;
  ASSERT_TRUE(wait_until(
      [&] {
        Corners now = corners();
        const bool same = differing(now, expected) == 0;
        expected = std::move(now);
        return same;
      },
      60));
  const Pixels moving = monitor();
  ASSERT_TRUE(wait_until([&] { return differing_pixels(monitor(), moving) > 0; }, 60)) << "the ticker stopped";

  // Six sizes, twice over: whether the fault shows depends on how the frames fall around each
  // resize.
  const std::pair<int, int> sizes[] = {{1400, 800}, {1250, 900}, {1500, 760}, {1300, 1000}, {1600, 940}, {1200, 720}};
  for (int round = 0; round < 12; ++round) {
    const auto [width, height] = sizes[round % 6];
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    session.xdotool({"windowsize", main, std::to_string(width), std::to_string(height)});
    ASSERT_TRUE(wait_until([&] { return session.size_of(main) == std::make_pair(width, height); }, 30));
    // A whole redraw takes a fraction of a second; the fault kept the old picture for a minute.
    EXPECT_TRUE(wait_until([&] { return differing(corners(), expected) < 20; }, 10))
        << differing(corners(), expected) << " pixels of the corners differ";
  }
}

}  // namespace
}  // namespace vesperine::test
