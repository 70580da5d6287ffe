// The one way the program runs a child process (FFmpeg, zenity, pkexec, ...).
// Threads: a Subprocess is owned by one thread at a time; its descriptors may be handed to
// reader/writer threads, which must finish before the object is destroyed.
//
// Rules: argument list only, never a shell; no child outlives the program: when the program
// ends without ending it (killed, crashed), each child gets one SIGTERM, time to finish its file,
// then SIGKILL (child_keeper.h), and end_all_children ends the rest; signals never reach another
// process that reuses a child's id; standard input is /dev/null unless piped; every
// other descriptor of ours is closed in the child; the exit status is cached once reaped;
// destroying a running child kills it and waits for it. SIGPIPE is ignored process-wide as
// soon as the first child starts, so a dead reader gives EPIPE instead of ending the program.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace vesperine {

struct ExitStatus {
  bool exited = false;  // true: normal exit with `code`; false: killed by `signal`
  int code = 0;
  int signal = 0;

  bool success() const { return exited && code == 0; }
  std::string describe() const;  // "exit code 1", "killed by signal 9"
};

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0]: a path, or a name looked up on PATH
  bool pipe_stdin = false;
  bool pipe_stdout = false;
  bool pipe_stderr = false;
  bool stdout_to_null = false;  // when not piped: discard instead of inheriting
  bool stderr_to_null = false;
  std::vector<std::string> extra_env;  // "NAME=value" entries added to the environment
};

class Subprocess {
 public:
  static Result<std::unique_ptr<Subprocess>> spawn(const SpawnOptions& options);
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  pid_t pid() const { return pid_; }
  // -1 when that stream is not piped or was closed.
  int stdin_fd() const { return stdin_fd_; }
  int stdout_fd() const { return stdout_fd_; }
  int stderr_fd() const { return stderr_fd_; }
  void close_stdin();
  void close_stdout();
  void close_stderr();

  // Non-blocking: the status once the child has ended.
  std::optional<ExitStatus> try_wait();
  // Blocks until the child ends.
  ExitStatus wait();
  // Waits at most timeout_s; nullopt when still running.
  std::optional<ExitStatus> wait_for(double timeout_s);
  // Sends a signal if the child is still running.
  void send_signal(int sig);
  // SIGKILL and wait (no-op once reaped).
  ExitStatus kill_and_wait();
  // SIGTERM, wait up to grace_s, then SIGKILL.
  ExitStatus stop(double grace_s);
  bool running();

 private:
  Subprocess() = default;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::optional<ExitStatus> status_;
};

struct CapturedRun {
  ExitStatus status;
  std::string out;
  std::string err;
  bool timed_out = false;
};

// Runs a command to its end (killed after timeout_s), collecting both output streams.
Result<CapturedRun> run_and_capture(const std::vector<std::string>& argv, double timeout_s,
                                    const std::string& stdin_text = {});

// Writes all bytes, retrying on EINTR and short writes. False on any error (EPIPE included).
bool write_all(int fd, const void* data, size_t size);

void ignore_sigpipe();

// Ends every child still running, whoever holds it: SIGTERM, up to grace_s to end, then
// SIGKILL. For the end of the program. How many were still running after all that.
size_t end_all_children(double grace_s);

// True when the keeper process starts the children: it ends them gently however the program
// ends, so a program that must end at once may simply end. False: end_all_children first.
bool children_have_keeper();

}  // namespace vesperine
