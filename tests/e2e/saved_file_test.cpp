// The saved file across two real runs of the program: written at exit, read at the next start.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <filesystem>

#include "support/xvfb_display.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

// Starts the program, waits for its window, asks it to stop as a shutting-down computer would,
// and returns how it ended, or why it could not. `file_size_limit`: the shell's `ulimit -f`
// (512-byte blocks) to run under.
Result<ExitStatus> run_until_stopped(const std::string& display, const std::string& config,
                                     const std::string& file_size_limit = "unlimited") {
  auto proc = Subprocess::spawn({.argv = {"sh", "-c", "ulimit -f \"$0\" && exec \"$@\"", file_size_limit, "env",
                                          "DISPLAY=" + display, "XDG_CONFIG_HOME=" + config, VESPERINE_PROGRAM},
                                 .stdout_to_null = true,
                                 .stderr_to_null = true});
  if (!proc) return Error{"it did not start: " + proc.error()};
  if (!wait_for_vesperine_window(display, 60)) return Error{"its window did not open within a minute"};
  proc.value()->send_signal(SIGTERM);
  const std::optional<ExitStatus> ended = proc.value()->wait_for(60);
  if (!ended) return Error{"it did not stop within a minute of being asked"};
  return *ended;
}

TEST(SavedFile, WrittenAtExitAndReadBackByTheNextRun) {
  XvfbDisplay display;
  if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
  TempDir dir;
  const auto config = (dir / "config").string();
  const auto saved = dir / "config/Vesperine/vesperine.json";

  auto first = run_until_stopped(display.name(), config);
  ASSERT_TRUE(first) << "the first run: " << first.error();
  EXPECT_TRUE(first->success()) << first->describe();
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(std::filesystem::status(saved).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The operator's church name, as if typed in the first run: the second run must keep it.
  auto json = nlohmann::json::parse(read_file(saved));
  json["settings"]["church_name"] = "St Columba's";
  write_file(saved, json.dump(2));

  auto second = run_until_stopped(display.name(), config);
  ASSERT_TRUE(second) << "the second run: " << second.error();
  EXPECT_TRUE(second->success()) << second->describe();
  const auto reread = nlohmann::json::parse(read_file(saved));
  EXPECT_EQ(reread["settings"]["church_name"], "St Columba's");
  for (const auto& entry : std::filesystem::directory_iterator(dir / "config/Vesperine")) {
    EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
  }
}

// Under a file-size limit smaller than the saved file, the save at exit fails: the program is not
// ended by the limit's signal but stops as asked, and leaves no half-written file behind.
TEST(SavedFile, AFileSizeLimitFailsTheSaveWithoutEndingTheProgram) {
  XvfbDisplay display;
  if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
  TempDir dir;
  const auto config = (dir / "config").string();
  auto run = run_until_stopped(display.name(), config, "2");
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->success()) << run->describe();
  for (const auto& entry : std::filesystem::directory_iterator(dir / "config/Vesperine")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("vesperine.json")) << entry.path();
  }
}

}  // namespace
}  // namespace vesperine::test
