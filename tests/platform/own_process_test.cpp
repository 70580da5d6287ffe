/*
 * Checks small platform helpers one by one: finding the running program, starting a process that
 * outlives the call, deciding from the session's variables whether screens can be recorded, and
 * cleaning text for listings.
 */
#include "platform/own_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/listing_text.h"
#include "platform/session.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

TEST(OwnProcess, KnowsItsExecutable) {
  const auto path = own_executable_path();
  ASSERT_TRUE(path);
  // Holds only while these tests are built into a program of this name.
  EXPECT_EQ(std::filesystem::path(*path).filename(), "test_platform");
}

TEST(OwnProcess, StartsAProcessWithoutWaitingForIt) {
  test::TempDir dir;
  const auto marker = dir / "started";
  const auto go = dir / "go";
  // It runs on its own after the call returned: it writes the marker once the test says go (or
  // after a minute, so a call that waited for it would return and be caught).
  ASSERT_TRUE(spawn_detached({"sh", "-c",
                              "i=0; while [ ! -e \"$1\" ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done; "
                              "echo started > \"$0\"",
                              marker.string(), go.string()}));
  EXPECT_FALSE(std::filesystem::exists(marker));
  // Releases the child, which sees this path as $1 and the marker as $0.
  test::write_file(go, "");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Compares the contents, not mere existence, because the shell creates the file before echo
  // writes to it.
  while (test::read_file(marker) != "started\n" && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(test::read_file(marker), "started\n");
  // A program that cannot be started is reported to the caller, as is an empty command.
  EXPECT_FALSE(spawn_detached({"/nonexistent/vesperine-no-such-program"}));
  EXPECT_FALSE(spawn_detached({}));
}

TEST(Session, ScreensCanBeRecordedExceptUnderWayland) {
  struct Case {
    const char* type;
    const char* wayland;
    bool allowed;
  };
  // A session type of x11 wins even when a Wayland display is set; with an empty type, that
  // display alone forbids recording.
  const Case cases[] = {{"x11", "", true},          {"x11", "wayland-0", true},
                        {"", "", true},             {"tty", "", true},
                        {"wayland", "", false},     {"wayland", "wayland-0", false},
                        {"", "wayland-0", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(screen_capture_allowed_in(c.type, c.wayland), c.allowed) << c.type << "/" << c.wayland;
  }
}

TEST(ListingText, NothingCanAddAFieldOrALine) {
  // Each control character becomes one space. The literal is split after \x1b because the
  // following e would be read as another hex digit.
  EXPECT_EQ(clean_listing_text("a\tb\nc\rd\x1b" "e\x7f"), "a b c d e ");
  EXPECT_EQ(clean_listing_text("Caf\xc3\xa9 \xe2\x80\x94 ok"), "Caf\xc3\xa9 \xe2\x80\x94 ok");
  EXPECT_EQ(clean_listing_text("bad\xff"), "bad\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vesperine
