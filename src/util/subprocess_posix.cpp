/*
 * Starts child processes with optional pipes on their standard streams, signals and waits for
 * them, and runs a command while collecting its output. `spawn` turns the options into a
 * ChildPlan; `child_table` starts the child and afterwards waits for it and signals it by pid. A
 * Subprocess holds the pid, this side's pipe ends and, once known, the exit status, which every
 * later wait returns unchanged. `run_and_capture` drives one such object from start to exit, and
 * `end_all_children` works on the whole table.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "util/child_table.h"
#include "util/subprocess.h"
#include "util/time.h"

extern char** environ;

namespace vesperine {

namespace {

// Resetting to -1 makes a second close do nothing; without it, that close could hit an unrelated
// file that was given the same number since.
void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Owns both ends until `release` gives one up, so each early return in `spawn` closes whatever is
// still here.
struct PipePair {
  int fds[2] = {-1, -1};
  ~PipePair() {
    for (int& fd : fds) close_fd(fd);
  }
  // Close-on-exec keeps other children from inheriting these ends. A stray copy of a write end
  // would hold back end-of-file from the reader.
  bool open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
  int release(int which) {
    int fd = fds[which];
    fds[which] = -1;
    return fd;
  }
};

// `name` itself when it holds a slash, else its first executable match on PATH (the name
// itself when none, so that starting it reports it missing).
std::string find_executable(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path_env = std::getenv("PATH");
  const std::string_view dirs = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
  size_t begin = 0;
  // `<=` lets an empty last entry count: for "/bin:" the second round has begin 5 and size 5, and
  // the empty entry becomes "./".
  while (begin <= dirs.size()) {
    size_t end = dirs.find(':', begin);
    if (end == std::string_view::npos) end = dirs.size();
    std::string candidate(dirs.substr(begin, end - begin));
    candidate += candidate.empty() ? "./" : "/";
    candidate += name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return name;
}

}  // namespace

std::string ExitStatus::describe() const {
  if (exited) return fmt::format("exit code {}", code);
  return fmt::format("killed by signal {}", signal);
}

// Process-wide: writing to a pipe whose reader has gone then fails with EPIPE, which `write_all`
// reports as false, instead of ending the program.
void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

Result<std::unique_ptr<Subprocess>> Subprocess::spawn(const SpawnOptions& options) {
  ignore_sigpipe();
  if (options.argv.empty()) return Error{"No program was given to start."};

  PipePair in, out, err;
  if ((options.pipe_stdin && !in.open()) || (options.pipe_stdout && !out.open()) ||
      (options.pipe_stderr && !err.open())) {
    return Error{fmt::format("Could not create a pipe: {}", std::strerror(errno))};
  }

  ChildPlan plan;
  if (options.pipe_stdin) {
    // The child gets the read end of stdin and the write ends of stdout and stderr; the opposite
    // ends stay here.
    plan.stdio_from[0] = in.fds[0];
  } else {
    plan.stdio_null[0] = true;
  }
  if (options.pipe_stdout) {
    plan.stdio_from[1] = out.fds[1];
  } else {
    plan.stdio_null[1] = options.stdout_to_null;
  }
  if (options.pipe_stderr) {
    plan.stdio_from[2] = err.fds[1];
  } else {
    plan.stdio_null[2] = options.stderr_to_null;
  }

  std::vector<char*> argv;
  // These pointers borrow from `options.argv`, so they are good only while the options live. The
  // list must end in a null pointer.
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> env_storage;
  std::vector<char*> envp;
  char** env = environ;
  if (!options.extra_env.empty()) {
    // An extra entry replaces a variable of the same name instead of standing behind it.
    const auto overridden = [&](std::string_view entry) {
      // An entry without '=' counts as a name in full. With "LANG=C" as an extra, an inherited
      // "LANG=de" is dropped.
      const std::string_view name = entry.substr(0, entry.find('='));
      for (const auto& extra : options.extra_env) {
        if (std::string_view(extra).substr(0, extra.find('=')) == name) return true;
      }
      return false;
    };
    for (char** e = environ; e && *e; ++e) {
      if (!overridden(*e)) env_storage.emplace_back(*e);
    }
    for (const auto& extra : options.extra_env) env_storage.push_back(extra);
    // Pointers are taken only once `env_storage` has stopped growing, since a reallocation would
    // leave them dangling.
    for (auto& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);
    env = envp.data();
  }

  // Searched on this process's own PATH; a PATH in `extra_env` reaches the child but doesn't steer
  // this search. The named string must outlive `plan`, which keeps only its pointer.
  const std::string path = find_executable(options.argv[0]);
  plan.path = path.c_str();
  plan.argv = argv.data();
  plan.envp = env;
  auto started = child_table::start(plan);
  if (!started) {
    return Error{fmt::format("Could not start {}: {}", options.argv[0], started.error())};
  }
  std::unique_ptr<Subprocess> proc(new Subprocess());
  proc->pid_ = started.value();
  // Only this side's ends are released. The child's ends close as the pairs go out of scope;
  // otherwise reading its output would never reach end-of-file.
  if (options.pipe_stdin) proc->stdin_fd_ = in.release(1);
  if (options.pipe_stdout) proc->stdout_fd_ = out.release(0);
  if (options.pipe_stderr) proc->stderr_fd_ = err.release(0);
  return proc;
}

Subprocess::~Subprocess() {
  close_stdin();
  kill_and_wait();
  close_stdout();
  close_stderr();
}

void Subprocess::close_stdin() { close_fd(stdin_fd_); }
void Subprocess::close_stdout() { close_fd(stdout_fd_); }
void Subprocess::close_stderr() { close_fd(stderr_fd_); }

std::optional<ExitStatus> Subprocess::try_wait() { return wait_for(0.0); }

ExitStatus Subprocess::wait() {
  // -1.0 asks for a wait without a limit. `wait_for` raises negative times to 0, so a caller can't
  // get that by accident.
  if (!status_ && pid_ > 0) status_ = child_table::wait(pid_, -1.0);
  return status_.value_or(ExitStatus{});
}

std::optional<ExitStatus> Subprocess::wait_for(double timeout_s) {
  if (!status_ && pid_ > 0) status_ = child_table::wait(pid_, std::max(0.0, timeout_s));
  return status_;
}

void Subprocess::send_signal(int sig) {
  // Checking for an exit first avoids signalling a pid whose child has already been collected.
  if (!try_wait() && pid_ > 0) child_table::signal(pid_, sig);
}

ExitStatus Subprocess::kill_and_wait() {
  if (status_) return *status_;
  send_signal(SIGKILL);
  return wait();
}

// SIGTERM, then up to `grace_s` seconds to leave, then SIGKILL. A child that has already exited
// just returns its stored status.
ExitStatus Subprocess::stop(double grace_s) {
  send_signal(SIGTERM);
  if (auto status = wait_for(grace_s)) return *status;
  return kill_and_wait();
}

bool Subprocess::running() { return !try_wait().has_value(); }

// Returns how many children are left. Signal 0 delivers nothing and serves as a count, polled
// every 20 ms; after SIGKILL the wait lasts at most about 2 more seconds.
size_t end_all_children(double grace_s) {
  if (child_table::signal_all(SIGTERM) == 0) return 0;
  const double deadline = now_s() + grace_s;
  while (now_s() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (child_table::signal_all(0) == 0) return 0;
  }
  child_table::signal_all(SIGKILL);
  const double kill_deadline = now_s() + 2.0;
  size_t left = child_table::signal_all(0);
  while (left > 0 && now_s() < kill_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = child_table::signal_all(0);
  }
  return left;
}

bool children_have_keeper() { return child_table::kept_by_keeper(); }

bool write_all(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // A pipe may take only part of the data, so the loop moves on by what was written.
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

Result<CapturedRun> run_and_capture(const std::vector<std::string>& argv, double timeout_s,
                                    const std::string& stdin_text) {
  SpawnOptions options;
  options.argv = argv;
  options.pipe_stdin = !stdin_text.empty();
  options.pipe_stdout = true;
  options.pipe_stderr = true;
  auto spawned = Subprocess::spawn(options);
  if (!spawned) return Error{spawned.error()};
  auto& proc = *spawned.value();
  if (proc.stdin_fd() >= 0) {
    write_all(proc.stdin_fd(), stdin_text.data(), stdin_text.size());
    // The child sees the end of its input only once this end is closed.
    proc.close_stdin();
  }

  CapturedRun run;
  const double deadline = now_s() + timeout_s;
  char buffer[8192];
  while (proc.stdout_fd() >= 0 || proc.stderr_fd() >= 0) {
    const double left = deadline - now_s();
    if (left <= 0) {
      run.timed_out = true;
      break;
    }
    // `poll` skips negative descriptors and leaves their `revents` at 0, so a closed stream drops
    // out by itself.
    pollfd fds[2] = {{proc.stdout_fd(), POLLIN, 0}, {proc.stderr_fd(), POLLIN, 0}};
    // The cast rounds down: 0.4 ms left would give 0 and a busy loop, so 1 is added.
    const int ready = ::poll(fds, 2, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, since a hang-up can come without POLLIN; the read then returns
      // the remaining data, or 0 at the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        i == 0 ? proc.close_stdout() : proc.close_stderr();
      }
    }
  }
  if (run.timed_out) {
    run.status = proc.kill_and_wait();
  } else if (auto status = proc.wait_for(std::max(0.0, deadline - now_s()))) {
    run.status = *status;
  } else {
    run.timed_out = true;
    run.status = proc.kill_and_wait();
  }
  return run;
}

}  // namespace vesperine
