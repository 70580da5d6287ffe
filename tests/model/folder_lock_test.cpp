/*
 * Checks that a settings folder has one lock holder at a time, and that the lock is freed when the
 * holder leaves scope or its process is killed.
 */
#include "model/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace vesperine {
namespace {

using State = SettingsFolderLock::State;

TEST(SettingsFolderLock, OneHolderUntilItLetsGoOrItsProcessEnds) {
  test::TempDir tmp;
  const std::string dir = (tmp / "a" / "Vesperine").string();
  {
    SettingsFolderLock first = SettingsFolderLock::take(dir);
    EXPECT_EQ(first.state(), State::Held);
    // Refused even within one process, which a plain fcntl record lock would allow, as those
    // belong to the process.
    EXPECT_EQ(SettingsFolderLock::take(dir).state(), State::HeldElsewhere);
  }
  EXPECT_EQ(SettingsFolderLock::take(dir).state(), State::Held);

  // A holder that is killed lets go too.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SettingsFolderLock held = SettingsFolderLock::take(dir);
    // The child reports through the pipe, so the parent tests the lock only after the child has
    // tried to take it.
    const char state = held.state() == State::Held ? 'y' : 'n';
    (void)::write(ready[1], &state, 1);
    ::pause();
    ::_exit(0);
  }
  char state = 0;
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'y');
  EXPECT_EQ(SettingsFolderLock::take(dir).state(), State::HeldElsewhere);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(SettingsFolderLock::take(dir).state(), State::Held);
  ::close(ready[0]);
  ::close(ready[1]);
}

// A plain file sits where the folder should be. That must read as Unavailable with a message, not
// as a lock held by someone else.
TEST(SettingsFolderLock, FolderThatCannotHoldTheLockFileIsUnavailable) {
  test::TempDir tmp;
  test::write_file(tmp / "Vesperine", "a file");
  const SettingsFolderLock lock = SettingsFolderLock::take((tmp / "Vesperine").string());
  EXPECT_EQ(lock.state(), State::Unavailable);
  EXPECT_FALSE(lock.problem().empty());
}

}  // namespace
}  // namespace vesperine
