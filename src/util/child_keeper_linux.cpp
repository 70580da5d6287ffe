#include "util/child_keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "util/child_start.h"
#include "util/time.h"

namespace vesperine {

namespace {

std::atomic<int> keeper_socket{-1};

// Large enough for any argument list and environment a program of ours passes; a larger
// request is refused (E2BIG) and the child is started without the keeper.
constexpr size_t kLargestRequest = 192 * 1024;

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool send_report(int sock, const KeeperReport& report, int pidfd) {
  iovec data{const_cast<KeeperReport*>(&report), sizeof report};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (pidfd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pidfd, sizeof(int));
  }
  ssize_t sent;
  do {
    sent = ::sendmsg(sock, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof report);
}

struct KeptChild {
  pid_t pid;
  int pidfd;  // readable once the child has ended
};

class Keeper {
 public:
  explicit Keeper(int sock) : sock_(sock), request_(kLargestRequest) {}

  [[noreturn]] void run() {
    while (serve_once()) {
    }
    end_children();
    ::_exit(0);
  }

 private:
  // Waits for a request or a child's end and deals with it; false once this process's owner
  // has closed its end of the socket.
  bool serve_once() {
    std::vector<pollfd> watched{{sock_, POLLIN, 0}};
    for (const KeptChild& child : children_) watched.push_back({child.pidfd, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), -1) < 0) return errno == EINTR;
    for (size_t i = watched.size(); i-- > 1;) {
      if (watched[i].revents != 0) reap(i - 1, true);
    }
    if (watched[0].revents == 0) return true;
    return take_request();
  }

  bool take_request() {
    iovec data{request_.data(), request_.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(sock_, &message, MSG_CMSG_CLOEXEC);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;  // the owner is gone
    std::vector<int> passed;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
        passed.push_back(fd);
      }
    }
    KeeperReport report;
    if (static_cast<size_t>(n) >= sizeof(StartRequest)) {
      std::memcpy(&report.id, request_.data() + offsetof(StartRequest, id), sizeof report.id);
    }
    const bool cut = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
    int pidfd = -1;
    report.error = cut ? E2BIG : start(std::string_view(request_.data(), static_cast<size_t>(n)), passed,
                                       &report.pid, &pidfd);
    for (int fd : passed) ::close(fd);
    return send_report(sock_, report, pidfd);
  }

  // Starts the child a request describes; 0, or the system's error number.
  int start(std::string_view request, const std::vector<int>& passed, pid_t* pid, int* pidfd) {
    StartRequest head;
    if (request.size() < sizeof head) return EINVAL;
    std::memcpy(&head, request.data(), sizeof head);
    // The strings: path, arguments, environment, each ending in a NUL.
    std::vector<char*> strings;
    char* at = request_.data() + sizeof head;
    char* const end = request_.data() + request.size();
    while (at < end) {
      char* const nul = static_cast<char*>(std::memchr(at, '\0', static_cast<size_t>(end - at)));
      if (!nul) return EINVAL;
      strings.push_back(at);
      at = nul + 1;
    }
    if (head.argc == 0 || strings.size() != 1 + size_t{head.argc} + head.envc) return EINVAL;
    std::vector<char*> argv(strings.begin() + 1, strings.begin() + 1 + head.argc);
    argv.push_back(nullptr);
    std::vector<char*> envp(strings.begin() + 1 + head.argc, strings.end());
    envp.push_back(nullptr);

    ChildPlan plan;
    plan.path = strings[0];
    plan.argv = argv.data();
    plan.envp = envp.data();
    size_t next_passed = 0;
    for (int fd = 0; fd < 3; ++fd) {
      switch (head.stdio[fd]) {
        case StdioSource::Null:
          plan.stdio_null[fd] = true;
          break;
        case StdioSource::Passed:
          if (next_passed >= passed.size()) return EINVAL;
          plan.stdio_from[fd] = passed[next_passed++];
          break;
        case StdioSource::Keeper:
          break;
      }
    }
    int error = 0;
    *pid = start_child_here(plan, &error);
    if (*pid < 0) return error;
    *pidfd = open_pidfd(*pid);
    if (*pidfd < 0) {
      // Unwatchable (cannot happen on a kernel that let the keeper start): not left running.
      error = errno;
      ::kill(*pid, SIGKILL);
      int ignored;
      ::waitpid(*pid, &ignored, 0);
      *pid = -1;
      return error;
    }
    children_.push_back({*pid, *pidfd});
    return 0;
  }

  // Reaps children_[index] once it has ended, telling the owner when `tell`.
  bool reap(size_t index, bool tell) {
    const KeptChild child = children_[index];
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(child.pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    if (r < 0) status = SIGKILL;  // not ours any more: cannot happen, told as killed
    ::close(child.pidfd);
    children_.erase(children_.begin() + static_cast<long>(index));
    if (tell) {
      KeeperReport report;
      report.kind = KeeperReport::Exited;
      report.pid = child.pid;
      report.status = status;
      (void)send_report(sock_, report, -1);
    }
    return true;
  }

  void reap_ended() {
    for (size_t i = children_.size(); i-- > 0;) reap(i, false);
  }

  // The owner is gone: one SIGTERM each, time to finish, then SIGKILL.
  void end_children() {
    for (const KeptChild& child : children_) ::kill(child.pid, SIGTERM);
    const double deadline = now_s() + kChildGraceSeconds;
    while (!children_.empty()) {
      const double left = deadline - now_s();
      if (left <= 0) break;
      std::vector<pollfd> watched;
      for (const KeptChild& child : children_) watched.push_back({child.pidfd, POLLIN, 0});
      (void)::poll(watched.data(), watched.size(), static_cast<int>(left * 1000) + 1);
      reap_ended();
    }
    for (const KeptChild& child : children_) ::kill(child.pid, SIGKILL);
    for (const KeptChild& child : children_) {
      int ignored;
      while (::waitpid(child.pid, &ignored, 0) < 0 && errno == EINTR) {
      }
    }
  }

  const int sock_;
  std::vector<char> request_;
  std::vector<KeptChild> children_;
};

bool only_thread_of_process() {
  char text[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* threads = std::strstr(text, "\nThreads:");
  return threads && std::atoi(threads + 9) == 1;
}

[[noreturn]] void keeper_main(int sock) {
  if (sock < 3) sock = ::fcntl(sock, F_DUPFD_CLOEXEC, 3);  // clear of the standard descriptors
  ::prctl(PR_SET_NAME, "child-keeper", 0, 0, 0);
  // Ended only by its owner's end (or SIGKILL): a Ctrl+C or a logout reaches the owner, which
  // ends the children itself or leaves it to the keeper. Children start with no signal blocked.
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2}) sigaddset(&blocked, sig);
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  // Holds none of the owner's pipes or files open: each child's standard descriptors are sent.
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3 && null_fd >= 0; ++fd) {
    if (null_fd != fd) ::dup2(null_fd, fd);
  }
  if (null_fd > 2) ::close(null_fd);
  if (sock > 3) ::syscall(SYS_close_range, 3u, static_cast<unsigned>(sock - 1), 0u);
  ::syscall(SYS_close_range, static_cast<unsigned>(sock + 1), ~0u, 0u);
  Keeper(sock).run();
}

void forget_keeper_in_forked_copy() {
  const int sock = keeper_socket.exchange(-1);
  if (sock >= 0) ::close(sock);
}

// Runs as the program loads, before main and before any thread exists.
__attribute__((constructor)) void start_child_keeper() {
  if (!only_thread_of_process()) return;  // its children would get the signals we avoid
  const int probe = open_pidfd(::getpid());
  if (probe < 0) return;  // a kernel without pidfds: children are started directly
  ::close(probe);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
  const pid_t keeper = ::fork();
  if (keeper < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  if (keeper == 0) {
    ::close(ends[0]);
    keeper_main(ends[1]);
  }
  ::close(ends[1]);
  if (ends[0] < 3) {
    // Started with a standard descriptor closed: that number must stay free of the socket, which
    // would otherwise be passed to children in its place.
    const int moved = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
    ::close(ends[0]);
    ends[0] = moved;
    if (moved < 0) return;  // the keeper sees its owner gone and ends
  }
  keeper_socket.store(ends[0]);
  ::pthread_atfork(nullptr, nullptr, forget_keeper_in_forked_copy);
}

}  // namespace

int child_keeper_socket() { return keeper_socket.load(); }

}  // namespace vesperine
