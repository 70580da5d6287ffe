// The in-church output window of the real program on a private virtual X display: found as a
// window of the "vesperine" class, read back pixel by pixel from the X server.
#include <gtest/gtest.h>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

class ProjectorWindowTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session.ok()) << "Xvfb did not start"; }
  // Starts the program with `args` and waits for its in-church window; its id, or empty.
  std::string start_with_screen(const std::vector<std::string>& args) {
    if (session.start(args).empty()) return {};
    return session.wait_for_window(kScreenWindowTitle, 90);
  }

  OperatorSession session;
};

TEST_F(ProjectorWindowTest, WindowModeShowsTheInChurchPictureLetterboxed) {
  const std::string id = start_with_screen({"--fresh", "--projector", "window"});
  ASSERT_FALSE(id.empty()) << "no in-church window of class vesperine";
  EXPECT_EQ(session.windows_named(kMainWindowTitle).size(), 1u);
  EXPECT_EQ(session.size_of(id), std::make_pair(960, 540));
  // Both windows carry the program's icon, the largest picture first, from the moment they show.
  for (const std::string& window : {id, session.windows_named(kMainWindowTitle).at(0)}) {
    const auto sizes = session.icon_sizes(window);
    ASSERT_FALSE(sizes.empty()) << "no icon on window " << window;
    EXPECT_EQ(sizes.front(), std::make_pair(256L, 256L));
  }
  // The welcome slide reaches the window (the picture fills a 16:9 window).
  EXPECT_TRUE(wait_until(
      [&] { return session.brightness(id, 480, 270) > 40 && session.brightness(id, 480, 10) > 20; }, 30.0))
      << session.brightness(id, 480, 270);

  // A square window gets black bars above and below the picture (218.75 each at 1000 × 1000).
  session.xdotool({"windowsize", id, "1000", "1000"});
  ASSERT_TRUE(wait_until([&] { return session.size_of(id) == std::make_pair(1000, 1000); }, 20.0));
  EXPECT_TRUE(wait_until(
      [&] {
        return session.brightness(id, 500, 100) == 0 && session.brightness(id, 500, 900) == 0 &&
               session.brightness(id, 500, 500) > 40 && session.brightness(id, 500, 240) > 20;
      },
      30.0))
      << session.brightness(id, 500, 100) << " " << session.brightness(id, 500, 500) << " "
      << session.brightness(id, 500, 240);
}

TEST_F(ProjectorWindowTest, FullScreenWithOneDisplayOpensAWindowInstead) {
  const std::string id = start_with_screen({"--fresh", "--projector", "full"});
  ASSERT_FALSE(id.empty()) << "no in-church window of class vesperine";
  // The only display holds the operator's window: the picture must not cover it.
  EXPECT_EQ(session.size_of(id), std::make_pair(960, 540));
  // Once the window shows its picture, the program has settled its mode: still that one window.
  EXPECT_TRUE(wait_until([&] { return session.brightness(id, 480, 270) > 40; }, 30.0));
  EXPECT_EQ(session.windows_named(kScreenWindowTitle).size(), 1u);
  EXPECT_EQ(session.size_of(id), std::make_pair(960, 540));
}

}  // namespace
}  // namespace vesperine::test
