#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "util/subprocess.h"
#include "util/time.h"

extern char** environ;

namespace vesperine {

namespace {

ExitStatus decode_status(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.exited = true;
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
  }
  return status;
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

struct PipePair {
  int fds[2] = {-1, -1};
  ~PipePair() {
    for (int& fd : fds) close_fd(fd);
  }
  bool open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
  int release(int which) {
    int fd = fds[which];
    fds[which] = -1;
    return fd;
  }
};

}  // namespace

std::string ExitStatus::describe() const {
  if (exited) return fmt::format("exit code {}", code);
  return fmt::format("killed by signal {}", signal);
}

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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.pipe_stdin) {
    posix_spawn_file_actions_adddup2(&actions, in.fds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (options.pipe_stdout) {
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
  } else if (options.stdout_to_null) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (options.pipe_stderr) {
    posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);
  } else if (options.stderr_to_null) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors opened by libraries without close-on-exec must not leak into FFmpeg.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling, whatever this process ignores.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigmask(&attr, &no_mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> env_storage;
  std::vector<char*> envp;
  char** env = environ;
  if (!options.extra_env.empty()) {
    // An extra entry replaces a variable of the same name instead of standing behind it.
    const auto overridden = [&](std::string_view entry) {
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
    for (auto& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);
    env = envp.data();
  }

  pid_t pid = -1;
  const bool search_path = options.argv[0].find('/') == std::string::npos;
  const int rc = search_path ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), env)
                             : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    return Error{fmt::format("Could not start {}: {}", options.argv[0], std::strerror(rc))};
  }

  std::unique_ptr<Subprocess> proc(new Subprocess());
  proc->pid_ = pid;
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

std::optional<ExitStatus> Subprocess::try_wait() {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) status_ = decode_status(raw);
  return status_;
}

ExitStatus Subprocess::wait() {
  if (status_) return *status_;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, 0);
  } while (r < 0 && errno == EINTR);
  status_ = (r == pid_) ? decode_status(raw) : ExitStatus{};
  return *status_;
}

std::optional<ExitStatus> Subprocess::wait_for(double timeout_s) {
  const double deadline = now_s() + timeout_s;
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    if (auto status = try_wait()) return status;
    if (now_s() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

void Subprocess::send_signal(int sig) {
  if (!try_wait() && pid_ > 0) ::kill(pid_, sig);
}

ExitStatus Subprocess::kill_and_wait() {
  if (status_) return *status_;
  send_signal(SIGKILL);
  return wait();
}

ExitStatus Subprocess::stop(double grace_s) {
  send_signal(SIGTERM);
  if (auto status = wait_for(grace_s)) return *status;
  return kill_and_wait();
}

bool Subprocess::running() { return !try_wait().has_value(); }

bool write_all(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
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
    pollfd fds[2] = {{proc.stdout_fd(), POLLIN, 0}, {proc.stderr_fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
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
