#include "util/subprocess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace vesperine {
namespace {

TEST(Subprocess, RunsArgumentListWithoutShell) {
  // A shell would expand the "$HOME" and the ";" here; an argument list passes them as is.
  auto run = run_and_capture({"printf", "%s|", "$HOME;", "a b"}, 10);
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->status.success());
  EXPECT_EQ(run->out, "$HOME;|a b|");
}

TEST(Subprocess, ReportsExitCodesSignalsAndMissingPrograms) {
  auto failing = run_and_capture({"sh", "-c", "echo oops >&2; exit 3"}, 10);
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->status.code, 3);
  EXPECT_EQ(failing->err, "oops\n");
  EXPECT_EQ(failing->status.describe(), "exit code 3");

  auto missing = Subprocess::spawn({.argv = {"/nonexistent/vesperine-no-such-program"}});
  EXPECT_FALSE(missing);

  auto slow = run_and_capture({"sleep", "30"}, 0.2);
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->timed_out);
  EXPECT_EQ(slow->status.signal, SIGKILL);
}

TEST(Subprocess, StdinIsNullUnlessPipedAndDestructorReaps) {
  auto run = run_and_capture({"cat"}, 10);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->out, "");  // /dev/null, not the test's own terminal
  auto piped = run_and_capture({"cat"}, 10, "hello");
  ASSERT_TRUE(piped);
  EXPECT_EQ(piped->out, "hello");

  pid_t pid;
  {
    auto proc = Subprocess::spawn({.argv = {"sleep", "30"}});
    ASSERT_TRUE(proc);
    pid = proc.value()->pid();
  }
  // Killed and reaped: the pid no longer names our child.
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Subprocess, WritingToADeadReaderIsAnErrorNotASignal) {
  auto proc = Subprocess::spawn({.argv = {"true"}, .pipe_stdin = true});
  ASSERT_TRUE(proc);
  proc.value()->wait();
  std::string block(1 << 16, 'x');
  EXPECT_FALSE(write_all(proc.value()->stdin_fd(), block.data(), block.size()));
}

TEST(Subprocess, StopEndsWithTermThenKill) {
  auto proc = Subprocess::spawn(
      {.argv = {"sh", "-c", "trap '' TERM; echo ready; while :; do :; done"}, .pipe_stdout = true});
  ASSERT_TRUE(proc);
  // Stopped only once it ignores TERM, however long the shell takes to get there.
  char ready[6] = {};
  ASSERT_EQ(::read(proc.value()->stdout_fd(), ready, sizeof ready), 6);
  EXPECT_EQ(std::string(ready, 6), "ready\n");
  const ExitStatus status = proc.value()->stop(0.2);
  EXPECT_EQ(status.signal, SIGKILL);
}

}  // namespace
}  // namespace vesperine
