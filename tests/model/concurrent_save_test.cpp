// Two programs saving one settings folder, both cut off at random moments: whatever is left must
// always be a complete settings file, old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "model/settings_file.h"
#include "model/store.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

// Large enough that a save takes a while, so kills land inside writes.
Saved big_library(const std::string& church) {
  Saved saved;
  saved.settings.church_name = church;
  const Library starter = Library::starter();
  for (int i = 0; i < 1000; ++i) {
    Song song = starter.songs[static_cast<size_t>(i % 2)];
    song.title += " " + std::to_string(i);
    saved.library.songs.push_back(std::move(song));
  }
  return saved;
}

pid_t start_saving_forever(const std::string& dir, const std::string& church) {
  const Saved saved = big_library(church);
  const pid_t pid = ::fork();
  if (pid == 0) {
    SettingsStore store(dir);
    while (true) (void)store.save_state(saved);
  }
  return pid;
}

TEST(ConcurrentSaves, KilledAtRandomNeverLeaveAnUnreadableFile) {
  constexpr int kRounds = 40;
  test::TempDir tmp;
  const std::string dir = (tmp / "Vesperine").string();
  SettingsStore checker(dir);
  ASSERT_FALSE(checker.save_state(big_library("Start")));
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause_us(500, 15000);
  int unreadable = 0;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t first = start_saving_forever(dir, "First");
    const pid_t second = start_saving_forever(dir, "Second");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ::usleep(static_cast<useconds_t>(pause_us(random)));
    ::kill(first, SIGKILL);
    ::usleep(static_cast<useconds_t>(pause_us(random) / 10));
    ::kill(second, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ::waitpid(second, nullptr, 0);
    if (!parse_saved(test::read_file(checker.path())).ok()) ++unreadable;
  }
  EXPECT_EQ(unreadable, 0) << "of " << kRounds << " rounds";
  // The next start clears what the cut-off saves left behind.
  ASSERT_TRUE(checker.load_saved_state().is<LoadOutcome::Loaded>());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"vesperine.json"});
}

}  // namespace
}  // namespace vesperine
