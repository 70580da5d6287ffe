#include "util/subprocess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>

#include <atomic>
#include <vector>

#include "support/processes.h"
#include "support/temp_dir.h"
#include "util/time.h"

namespace vesperine {
namespace {

bool ended(pid_t pid) { return test::process_ended(pid); }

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

TEST(Subprocess, TheChildHoldsOnlyItsStandardDescriptors) {
  // One of ours that a library might leave open across exec.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  auto run = run_and_capture({"ls", "/proc/self/fd"}, 10);
  ::close(leaky);
  ASSERT_TRUE(run) << run.error();
  // 3 is the folder ls reads.
  EXPECT_EQ(run->out, "0\n1\n2\n3\n");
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

// Run again as a helper by the test below: starts a child from a thread that then ends, tells
// its process id, and waits to be killed.
constexpr const char* kOrphanHelper = "VESPERINE_ORPHAN_HELPER";

TEST(Subprocess, ChildrenEndWhenTheProgramIsKilledEvenIfTheirStartingThreadEnded) {
  if (std::getenv(kOrphanHelper)) {
    std::unique_ptr<Subprocess> child;
    std::thread([&] { child = std::move(Subprocess::spawn({.argv = {"sleep", "600"}}).value()); }).join();
    std::printf("CHILD=%d\n", child->pid());
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto helper = Subprocess::spawn(
      {.argv = {self, "--gtest_filter=Subprocess.ChildrenEndWhenTheProgramIsKilledEvenIfTheirStartingThreadEnded"},
       .pipe_stdout = true,
       .extra_env = {std::string(kOrphanHelper) + "=1"}});
  ASSERT_TRUE(helper) << helper.error();
  std::string out;
  char buffer[256];
  size_t marker = std::string::npos;
  while ((marker = out.find("CHILD=")) == std::string::npos || out.find('\n', marker) == std::string::npos) {
    const ssize_t n = ::read(helper.value()->stdout_fd(), buffer, sizeof buffer);
    ASSERT_GT(n, 0) << out;
    out.append(buffer, static_cast<size_t>(n));
  }
  const pid_t child = std::atoi(out.c_str() + marker + 6);
  ASSERT_GT(child, 0);
  // Its starting thread has ended, and the child is still there.
  EXPECT_FALSE(ended(child));
  helper.value()->kill_and_wait();
  const double deadline = now_s() + 10.0;
  while (!ended(child) && now_s() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(ended(child)) << "the child outlived the killed program";
  if (!ended(child)) ::kill(child, SIGKILL);
}

// Reads the helper's standard output up to its "CHILD=<pid>" line; 0 when it ends first.
pid_t child_told_by(Subprocess& helper) {
  std::string out;
  char buffer[256];
  size_t marker = std::string::npos;
  while ((marker = out.find("CHILD=")) == std::string::npos || out.find('\n', marker) == std::string::npos) {
    const ssize_t n = ::read(helper.stdout_fd(), buffer, sizeof buffer);
    if (n <= 0) return 0;
    out.append(buffer, static_cast<size_t>(n));
  }
  return std::atoi(out.c_str() + marker + 6);
}

// The child of the test below: appends a "T" to the file for every SIGTERM it gets and ends 2 s
// after the first, which leaves time for any further one to arrive. It runs for a few seconds.
constexpr const char* kTermCounter = "VESPERINE_TERM_COUNTER";
std::atomic<int> term_log{-1};
std::atomic<bool> term_seen{false};

[[noreturn]] void count_sigterms(const char* file) {
  struct sigaction action {};
  action.sa_handler = [](int) {
    (void)!::write(term_log.load(), "T", 1);
    term_seen.store(true);
  };
  action.sa_flags = SA_NODEFER;  // one arriving while another is handled is still counted
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  // The file exists once SIGTERMs are counted.
  term_log.store(::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  // Kept running, not asleep, so that each signal is taken as it comes rather than merged with
  // the next one while it waits to be delivered.
  while (!term_seen.load()) {
  }
  const double deadline = now_s() + 2.0;
  while (now_s() < deadline) {
  }
  ::_exit(0);
}

// The helper: a program with many threads that starts the counting child, tells its process id
// and waits to be killed.
constexpr const char* kManyThreadsHelper = "VESPERINE_MANY_THREADS_HELPER";
constexpr const char* kDiesWithManyThreads = "Subprocess.AChildGetsOneSigtermWhenItsProgramDiesWithManyThreads";

TEST(Subprocess, AChildGetsOneSigtermWhenItsProgramDiesWithManyThreads) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  if (const char* file = std::getenv(kTermCounter)) count_sigterms(file);
  if (const char* file = std::getenv(kManyThreadsHelper)) {
    for (int i = 0; i < 64; ++i) {
      std::thread([] {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      }).detach();
    }
    auto child = Subprocess::spawn({.argv = {self, std::string("--gtest_filter=") + kDiesWithManyThreads},
                                    .stdout_to_null = true,
                                    .extra_env = {std::string(kTermCounter) + "=" + file}});
    std::printf("CHILD=%d\n", child ? child.value()->pid() : -1);
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  // A few at once: how many signals the old way sends depends on the order the threads end in.
  test::TempDir dir;
  struct Run {
    std::filesystem::path terms;
    std::unique_ptr<Subprocess> helper;
    pid_t child = 0;
  };
  std::vector<Run> runs(4);
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& run = runs[i];
    run.terms = dir / ("terms" + std::to_string(i));
    auto helper = Subprocess::spawn({.argv = {self, std::string("--gtest_filter=") + kDiesWithManyThreads},
                                     .pipe_stdout = true,
                                     .extra_env = {std::string(kManyThreadsHelper) + "=" + run.terms.string()}});
    ASSERT_TRUE(helper) << helper.error();
    run.helper = std::move(helper.value());
    run.child = child_told_by(*run.helper);
    ASSERT_GT(run.child, 0);
  }
  for (Run& run : runs) {
    const double deadline = now_s() + 30.0;
    while (!std::filesystem::exists(run.terms) && now_s() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(run.terms)) << "the child never started counting";
  }

  for (Run& run : runs) run.helper->send_signal(SIGKILL);
  for (Run& run : runs) {
    run.helper->wait();
    const double deadline = now_s() + 20.0;
    while (!ended(run.child) && now_s() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ended(run.child)) << "the child outlived the killed program";
    if (!ended(run.child)) ::kill(run.child, SIGKILL);
    EXPECT_EQ(test::read_file(run.terms), "T") << "each T is one SIGTERM the child got";
  }
}

TEST(Subprocess, EndAllChildrenEndsEveryChildWhoeverHoldsIt) {
  auto quiet = Subprocess::spawn({.argv = {"sleep", "600"}});
  auto stubborn = Subprocess::spawn(
      {.argv = {"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}, .pipe_stdout = true});
  ASSERT_TRUE(quiet && stubborn);
  char ready[6] = {};
  ASSERT_EQ(::read(stubborn.value()->stdout_fd(), ready, sizeof ready), 6);
  EXPECT_EQ(end_all_children(0.5), 0u);
  EXPECT_TRUE(ended(quiet.value()->pid()));
  EXPECT_TRUE(ended(stubborn.value()->pid()));
  EXPECT_EQ(quiet.value()->wait().signal, SIGTERM);
  EXPECT_EQ(stubborn.value()->wait().signal, SIGKILL);
}

}  // namespace
}  // namespace vesperine
