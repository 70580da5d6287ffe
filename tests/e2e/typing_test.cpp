// Typing into the real program: as fast as a password manager types, then a click on the next
// field and more typing, each field keeps exactly what was typed into it; and Escape after
// typing keeps the typing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

class Typing : public testing::Test {
 protected:
  // Starts the program (not --fresh: closing Stream setup saves the file), opens Stream setup
  // and adds a Custom destination, whose server field holds "rtmp://". Each picture compared
  // with later is taken once the window has settled: on a busy machine start-up is still
  // drawing when the window first shows, and a change it draws is not the one a click made.
  void SetUp() override {
    ASSERT_TRUE(session.ok()) << "Xvfb did not start";
    main = session.start({});
    ASSERT_FALSE(main.empty()) << "no main window";
    ASSERT_TRUE(session.settled(main)) << "the window never settled";
    const Pixels closed = destination_buttons();
    session.xdotool({"mousemove", "1541", "31", "click", "1"});  // top bar: Stream setup
    ASSERT_TRUE(wait_until([&] { return differing_pixels(destination_buttons(), closed) > 8000; }, 60))
        << "setup did not open";
    ASSERT_TRUE(session.settled(main)) << "the window never settled after setup opened";
    const Pixels no_destination = setup_area();
    session.xdotool({"mousemove", "190", "235", "click", "1"});  // Custom (RTMP)
    ASSERT_TRUE(wait_until([&] { return differing_pixels(setup_area(), no_destination) > 2000; }, 60))
        << "no destination card";
    ASSERT_TRUE(session.settled(main)) << "the window never settled after the card was added";
  }
  Pixels setup_area() { return session.grab(main, 70, 260, 600, 200); }
  // The setup window's coloured buttons that add a destination, over the library column and the
  // monitors: about 15000 of these pixels change as the window opens or closes. (Most of the
  // window is as dark as what it covers.)
  Pixels destination_buttons() { return session.grab(main, 70, 190, 560, 50); }  // 28000 pixels
  // Whether the settings file holds one destination with this server and key.
  bool saved(const std::string& server, const std::string& key) {
    std::string destinations = "(nothing saved)";
    const bool found = wait_until(
        [&] {
          std::error_code error;
          if (!std::filesystem::exists(session.saved_file(), error)) return false;
          const auto json = nlohmann::json::parse(read_file(session.saved_file()), nullptr, false);
          if (json.is_discarded()) return false;
          const nlohmann::json& list = json["settings"]["destinations"];
          destinations = list.dump();
          return list.size() == 1 && list[0]["server"] == server && list[0]["key"] == key;
        },
        60);
    EXPECT_TRUE(found) << "saved destinations: " << destinations;
    return found;
  }

  OperatorSession session;
  std::string main;
};

TEST_F(Typing, ABurstAndAClickOnTheNextFieldLandEachInItsOwnField) {
  // A click right of the server field's text puts the cursor at its end.
  const std::string address = "127.0.0.1:1935/live/abcdefghijklmnopqrst";
  ASSERT_EQ(address.size(), 40u);
  session.xdotool({"mousemove", "600", "329", "click", "1"});
  session.xdotool({"type", "--delay", "0", address});
  session.xdotool({"mousemove", "380", "364", "click", "1"});  // the stream key field
  const std::string key = "key-0123456789";
  session.xdotool({"type", "--delay", "0", key});
  session.xdotool({"mousemove", "679", "77", "click", "1"});  // closes Stream setup, which saves
  saved("rtmp://" + address, key);
}

// A volunteer pastes today's key and presses Escape to close the window: the first Escape
// leaves the field with the key in it, the second closes the window and saves that key.
TEST_F(Typing, EscapeTwiceAfterTypingAKeyClosesStreamSetupSavingThatKey) {
  session.xdotool({"mousemove", "380", "364", "click", "1"});  // the stream key field
  const std::string key = "todays-key-0123";
  session.xdotool({"type", "--delay", "0", key});
  const Pixels setup_open = destination_buttons();
  session.xdotool({"key", "Escape"});
  session.xdotool({"key", "Escape"});
  EXPECT_TRUE(wait_until([&] { return differing_pixels(destination_buttons(), setup_open) > 8000; }, 60))
      << "Stream setup did not close";
  saved("rtmp://", key);
}

}  // namespace
}  // namespace vesperine::test
