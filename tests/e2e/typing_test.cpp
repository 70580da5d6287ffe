// Typing as fast as a password manager types, then a click on the next field and more typing,
// into the real program: each field keeps exactly what was typed into it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "e2e/operator_session.h"

namespace vesperine::test {
namespace {

TEST(Typing, ABurstAndAClickOnTheNextFieldLandEachInItsOwnField) {
  OperatorSession session;
  ASSERT_TRUE(session.ok()) << "Xvfb did not start";
  const std::string main = session.start({});  // not --fresh: closing Stream setup saves the file
  ASSERT_FALSE(main.empty()) << "no main window";
  const auto setup_area = [&] { return session.grab(main, 70, 260, 600, 200); };
  ASSERT_TRUE(wait_until([&] { return differing_pixels(setup_area(), Pixels{}) > 0; }, 120));
  const Pixels before = setup_area();
  session.xdotool({"mousemove", "1541", "31", "click", "1"});  // top bar: Stream setup
  ASSERT_TRUE(wait_until([&] { return differing_pixels(setup_area(), before) > 2000; }, 60)) << "setup did not open";
  const Pixels no_destination = setup_area();
  session.xdotool({"mousemove", "190", "235", "click", "1"});  // Custom (RTMP)
  ASSERT_TRUE(wait_until([&] { return differing_pixels(setup_area(), no_destination) > 2000; }, 60))
      << "no destination card";

  // The server field holds "rtmp://"; a click right of it puts the cursor at its end.
  const std::string address = "127.0.0.1:1935/live/abcdefghijklmnopqrst";
  ASSERT_EQ(address.size(), 40u);
  session.xdotool({"mousemove", "600", "329", "click", "1"});
  session.xdotool({"type", "--delay", "0", address});
  session.xdotool({"mousemove", "380", "364", "click", "1"});  // the stream key field
  const std::string key = "key-0123456789";
  session.xdotool({"type", "--delay", "0", key});
  session.xdotool({"mousemove", "679", "77", "click", "1"});  // closes Stream setup, which saves

  std::string destinations = "(nothing saved)";
  const bool saved = wait_until(
      [&] {
        std::error_code error;
        if (!std::filesystem::exists(session.saved_file(), error)) return false;
        const auto json = nlohmann::json::parse(read_file(session.saved_file()), nullptr, false);
        if (json.is_discarded()) return false;
        const nlohmann::json& list = json["settings"]["destinations"];
        destinations = list.dump();
        return list.size() == 1 && list[0]["server"] == "rtmp://" + address && list[0]["key"] == key;
      },
      60);
  EXPECT_TRUE(saved) << "saved destinations: " << destinations;
}

}  // namespace
}  // namespace vesperine::test
