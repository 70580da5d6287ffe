// A second start of the real program while another holds the settings folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "model/folder_lock.h"
#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine::test {
namespace {

TEST(SecondStart, SaysVesperineIsRunningAndLeavesTheFileAlone) {
  TempDir tmp;
  const std::filesystem::path dir = tmp / "config" / "Vesperine";
  std::filesystem::create_directories(dir);
  // Not even a readable file: a start that went on would move it aside.
  const std::string bytes = "{\"settings\": {\"church_name\": \"St";
  write_file(dir / "vesperine.json", bytes);
  ::chmod((dir / "vesperine.json").c_str(), 0644);
  const SettingsFolderLock running = SettingsFolderLock::take(dir.string());
  ASSERT_EQ(running.state(), SettingsFolderLock::State::Held);

  auto proc = Subprocess::spawn({.argv = {VESPERINE_PROGRAM},
                                 .pipe_stderr = true,
                                 .stdout_to_null = true,
                                 .extra_env = {"XDG_CONFIG_HOME=" + (tmp / "config").string(),
                                               "DISPLAY="}});
  ASSERT_TRUE(proc.ok()) << proc.error();
  const auto status = proc.value()->wait_for(30);
  ASSERT_TRUE(status) << "the second start did not end";
  std::string said;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(proc.value()->stderr_fd(), buffer, sizeof buffer)) > 0) said.append(buffer, n);
  EXPECT_TRUE(status->exited && status->code == 1) << status->describe();
  EXPECT_EQ(said, std::string(kAlreadyRunningMessage) + "\n");

  EXPECT_EQ(read_file(dir / "vesperine.json"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "vesperine.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"vesperine.json", "vesperine.lock"}));
}

}  // namespace
}  // namespace vesperine::test
