// The saved file across two real runs of the program: written at exit, read at the next start.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <filesystem>

#include "e2e/xvfb_display.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

// Starts the program, waits for its window, asks it to stop as a shutting-down computer would,
// and returns how it ended.
std::optional<ExitStatus> run_until_stopped(const std::string& display, const std::string& config) {
  auto proc = Subprocess::spawn({.argv = {"env", "DISPLAY=" + display, "XDG_CONFIG_HOME=" + config, VESPERINE_PROGRAM},
                                 .stdout_to_null = true,
                                 .stderr_to_null = true});
  if (!proc) return std::nullopt;
  if (!wait_for_vesperine_window(display, 60)) return std::nullopt;
  proc.value()->send_signal(SIGTERM);
  return proc.value()->wait_for(60);
}

TEST(SavedFile, WrittenAtExitAndReadBackByTheNextRun) {
  XvfbDisplay display;
  if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
  TempDir dir;
  const auto config = (dir / "config").string();
  const auto saved = dir / "config/Vesperine/vesperine.json";

  auto first = run_until_stopped(display.name(), config);
  ASSERT_TRUE(first) << "the first run did not start or stop in time";
  EXPECT_TRUE(first->success()) << first->describe();
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(std::filesystem::status(saved).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The operator's church name, as if typed in the first run: the second run must keep it.
  auto json = nlohmann::json::parse(read_file(saved));
  json["settings"]["church_name"] = "St Columba's";
  write_file(saved, json.dump(2));

  auto second = run_until_stopped(display.name(), config);
  ASSERT_TRUE(second) << "the second run did not start or stop in time";
  EXPECT_TRUE(second->success()) << second->describe();
  const auto reread = nlohmann::json::parse(read_file(saved));
  EXPECT_EQ(reread["settings"]["church_name"], "St Columba's");
  for (const auto& entry : std::filesystem::directory_iterator(dir / "config/Vesperine")) {
    EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace vesperine::test
