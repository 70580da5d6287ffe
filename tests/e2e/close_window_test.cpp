// Closing the real program's main window as a window manager does (WM_DELETE_WINDOW, what the
// title bar's close button and Alt+F4 send): with nothing running it closes at once; while
// recording it asks first and keeps running until the operator chooses to quit. A stop signal
// quits without asking.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

// The main window opens at 1600 x 940 points in the top-left corner (no window manager).
constexpr int kRecordX = 1220, kRecordY = 30;  // the top bar's "● RECORD"

// Whether an area holds a pixel within 30 of the colour in each of red, green and blue.
bool has_colour(const Pixels& area, uint32_t rgb) {
  const auto near = [](uint32_t a, uint32_t b, int shift) {
    return std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) <= 30;
  };
  for (uint32_t pixel : area.rgb) {
    if (near(pixel, rgb, 16) && near(pixel, rgb, 8) && near(pixel, rgb, 0)) return true;
  }
  return false;
}

// The question is a dialog in the middle of the window.
Pixels middle(OperatorSession& session, const std::string& window) { return session.grab(window, 560, 380, 480, 180); }

TEST(CloseWindow, ClosesAtOnceWithNothingRunning) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  const std::string main = session.start({"--fresh"});
  ASSERT_FALSE(main.empty()) << "no main window";
  ASSERT_TRUE(session.ask_to_close(main));
  EXPECT_TRUE(wait_until([&] { return !session.program_running(); }, 60)) << "the program did not end";
}

// Starts the program and a recording in it; the main window's id, or empty.
std::string start_recording(OperatorSession& session) {
  const std::string main = session.start({"--fresh"});
  if (main.empty()) return {};
  // The status line's green dot: FFmpeg was found, so RECORD starts a recording.
  if (!wait_until([&] { return has_colour(session.grab(main, 0, 900, 40, 40), 0x3dd68c); }, 120)) return {};
  const Pixels top_bar = session.grab(main, 1000, 0, 600, 64);
  session.xdotool({"mousemove", std::to_string(kRecordX), std::to_string(kRecordY), "click", "1"});
  // RECORD gives way to STOP, PAUSE and the running time.
  if (!wait_until([&] { return differing_pixels(session.grab(main, 1000, 0, 600, 64), top_bar) > 200; }, 60)) return {};
  return main;
}

TEST(CloseWindow, AsksFirstWhileRecording) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  const std::string main = start_recording(session);
  ASSERT_FALSE(main.empty()) << "the recording did not start";

  // Closed while recording: the question shows and the program keeps running.
  const Pixels before = middle(session, main);
  const auto asked = [&] { return differing_pixels(middle(session, main), before) > 2000; };
  ASSERT_TRUE(session.ask_to_close(main));
  ASSERT_TRUE(wait_until(asked, 60)) << "no question was shown";
  EXPECT_TRUE(session.program_running());
  // A click beside the question keeps recording.
  session.xdotool({"mousemove", "300", "700", "click", "1"});
  ASSERT_TRUE(wait_until([&] { return !asked(); }, 60)) << "the question stayed";
  EXPECT_TRUE(session.program_running());

  // Asked again, "Stop & quit" (the red button, bottom left of the question) quits.
  ASSERT_TRUE(session.ask_to_close(main));
  ASSERT_TRUE(wait_until(asked, 60)) << "no question was shown";
  session.xdotool({"mousemove", "648", "501", "click", "1"});
  EXPECT_TRUE(wait_until([&] { return !session.program_running(); }, 60)) << "the program did not end";
}

TEST(CloseWindow, AStopSignalQuitsWithoutAsking) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  const std::string main = start_recording(session);
  ASSERT_FALSE(main.empty()) << "the recording did not start";
  session.program()->send_signal(SIGTERM);
  EXPECT_TRUE(wait_until([&] { return !session.program_running(); }, 60)) << "the program did not end";
}

}  // namespace
}  // namespace vesperine::test
