#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "util/child_start.h"
#include "util/thread_name.h"

namespace vesperine {

namespace {

// The signal a child gets when this process ends without ending it: FFmpeg finishes its
// outputs on it.
constexpr int kParentDeathSignal = SIGTERM;
constexpr size_t kChildStackBytes = 64 * 1024;

// The kernel's own sigaction layout (rt_sigaction), so the child calls no library code that a
// sanitizer or the C library might hook.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};

struct Launch {
  const ChildPlan* plan;
  pid_t parent;
  int error;  // written by the child when it cannot run the program
};

// Runs in the new child, which shares this process's memory until it runs the program (like
// vfork): system calls only, no allocation, no locks.
__attribute__((no_sanitize_address)) int child_main(void* arg) {
  Launch* launch = static_cast<Launch*>(arg);
  const ChildPlan& plan = *launch->plan;
  // Our signal handlers must not run in here; SIGPIPE, SIGINT and SIGTERM are the program's
  // defaults whatever this process does with them.
  for (int sig = 1; sig < 65; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    KernelSigaction old{};
    if (syscall(SYS_rt_sigaction, sig, nullptr, &old, 8) != 0) continue;
    const bool always_default = sig == SIGPIPE || sig == SIGINT || sig == SIGTERM;
    if (old.handler == SIG_DFL || (old.handler == SIG_IGN && !always_default)) continue;
    KernelSigaction defaults{};
    defaults.handler = SIG_DFL;
    syscall(SYS_rt_sigaction, sig, &defaults, nullptr, 8);
  }
  long failed = syscall(SYS_prctl, PR_SET_PDEATHSIG, kParentDeathSignal, 0, 0, 0);
  // This process may have ended before the line above: then nobody is left to end the child.
  if (failed == 0 && syscall(SYS_getppid) != launch->parent) failed = -1;
  for (int fd = 0; fd < 3 && failed == 0; ++fd) {
    int from = plan.stdio_from[fd];
    if (from < 0 && plan.stdio_null[fd]) {
      from = static_cast<int>(
          syscall(SYS_openat, AT_FDCWD, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0));
      if (from < 0) failed = -1;
    }
    if (from < 0) continue;
    if (from == fd) {
      failed = syscall(SYS_fcntl, fd, F_SETFD, 0);
    } else {
      failed = syscall(SYS_dup3, from, fd, 0) < 0 ? -1 : 0;
      if (from != plan.stdio_from[fd]) syscall(SYS_close, from);
    }
  }
  if (failed == 0) {
    // Descriptors opened by libraries without close-on-exec must not leak into the child.
#ifdef SYS_close_range
    syscall(SYS_close_range, 3, ~0u, 0);
#endif
    const uint64_t no_signals = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &no_signals, nullptr, 8);
    syscall(SYS_execve, plan.path, plan.argv, plan.envp);
  }
  launch->error = errno != 0 ? errno : ECHILD;
  syscall(SYS_exit, 127);
  return 127;
}

}  // namespace

pid_t start_child_here(const ChildPlan& plan, int* error) {
  void* stack = ::mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    *error = errno;
    return -1;
  }
  Launch launch{&plan, ::getpid(), 0};
  // CLONE_VFORK: this thread waits until the child runs the program or gives up.
  const pid_t pid = ::clone(child_main, static_cast<char*>(stack) + kChildStackBytes,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
  const int clone_error = errno;
  ::munmap(stack, kChildStackBytes);
  if (pid < 0) {
    *error = clone_error;
    return -1;
  }
  if (launch.error != 0) {
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    *error = launch.error;
    return -1;
  }
  return pid;
}

namespace {

Result<pid_t> clone_child(const ChildPlan& plan) {
  int error = 0;
  const pid_t pid = start_child_here(plan, &error);
  if (pid < 0) return Error{std::strerror(error)};
  return pid;
}

// Without a keeper: the thread that starts every child, for the whole life of the process.
class ChildStarter {
 public:
  static ChildStarter& get() {
    static ChildStarter* starter = new ChildStarter();  // never destroyed: its thread never ends
    return *starter;
  }

  Result<pid_t> start(const ChildPlan& plan) {
    if (!running_) return clone_child(plan);  // no thread could be made: the caller's own
    Request request{&plan, Error{""}, false};
    std::unique_lock lock(mutex_);
    queue_.push_back(&request);
    wake_.notify_all();
    wake_.wait(lock, [&] { return request.done; });
    return std::move(request.result);
  }

 private:
  struct Request {
    const ChildPlan* plan;
    Result<pid_t> result;
    bool done;
  };

  ChildStarter() {
    try {
      std::thread([this] { run(); }).detach();
      running_ = true;
    } catch (const std::system_error&) {
      running_ = false;
    }
  }

  void run() {
    set_thread_name("child-start");
    // No signal handler ever runs on this thread, so none can run in a child before it has
    // set its own.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      Request* request = queue_.front();
      queue_.pop_front();
      lock.unlock();
      Result<pid_t> result = clone_child(*request->plan);
      lock.lock();
      request->result = std::move(result);
      request->done = true;
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request*> queue_;  // guarded by mutex_
  bool running_ = false;
};

}  // namespace

Result<pid_t> start_child_on_own_thread(const ChildPlan& plan) { return ChildStarter::get().start(plan); }

}  // namespace vesperine
