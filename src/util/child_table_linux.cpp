#include "util/child_table.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "util/child_keeper.h"
#include "util/thread_name.h"
#include "util/time.h"

namespace vesperine::child_table {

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

bool pidfd_readable(int pidfd, int timeout_ms) {
  pollfd watched{pidfd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&watched, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Whether our own child has ended (without reaping it).
bool own_child_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The request's bytes: its head, then the path, the arguments and the environment, each ending
// in a NUL; and the descriptors to attach.
std::string encode_request(const ChildPlan& plan, uint64_t id, std::vector<int>& passed) {
  StartRequest head;
  head.id = id;
  for (int fd = 0; fd < 3; ++fd) {
    int from = plan.stdio_from[fd];
    // The child gets our standard descriptor as it is now, not the keeper's.
    if (from < 0 && !plan.stdio_null[fd] && ::fcntl(fd, F_GETFD) != -1) from = fd;
    if (from >= 0) {
      head.stdio[fd] = StdioSource::Passed;
      passed.push_back(from);
    } else {
      head.stdio[fd] = plan.stdio_null[fd] ? StdioSource::Null : StdioSource::Keeper;
    }
  }
  std::string strings(plan.path);
  strings.push_back('\0');
  for (char* const* arg = plan.argv; *arg; ++arg, ++head.argc) strings.append(*arg).push_back('\0');
  for (char* const* env = plan.envp; env && *env; ++env, ++head.envc) strings.append(*env).push_back('\0');
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  return bytes + strings;
}

bool send_request(int sock, const std::string& bytes, const std::vector<int>& passed) {
  iovec data{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
  if (!passed.empty()) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(passed.size() * sizeof(int));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(passed.size() * sizeof(int));
    std::memcpy(CMSG_DATA(header), passed.data(), passed.size() * sizeof(int));
  }
  ssize_t sent;
  do {
    sent = ::sendmsg(sock, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(bytes.size());
}

class ChildTable {
 public:
  static ChildTable& get() {
    static auto* table = new ChildTable();  // outlives every thread that waits
    return *table;
  }

  Result<pid_t> start(const ChildPlan& plan) {
    if (auto kept = start_by_keeper(plan)) return std::move(*kept);
    auto started = start_child_on_own_thread(plan);
    if (started) {
      std::lock_guard lock(mutex_);
      children_[started.value()] = Child{};
    }
    return started;
  }

  std::optional<ExitStatus> wait(pid_t pid, double timeout_s) {
    const double deadline = timeout_s < 0 ? std::numeric_limits<double>::infinity() : now_s() + timeout_s;
    std::unique_lock lock(mutex_);
    auto found = children_.find(pid);
    if (found == children_.end()) return ExitStatus{};
    if (!found->second.kept) {
      lock.unlock();
      return wait_own(pid, timeout_s, deadline);
    }
    while (true) {
      found = children_.find(pid);
      if (found == children_.end()) return ExitStatus{};
      Child& child = found->second;
      if (child.status) {
        const ExitStatus status = decode_status(*child.status);
        ::close(child.pidfd);
        children_.erase(found);
        return status;
      }
      const double left = deadline - now_s();
      if (left <= 0) return std::nullopt;
      if (!keeper_alive_) {
        // No more reports: the keeper is gone, and its children end with it (their parent-death
        // signal). Their end shows on their pidfds; how they ended is lost with the keeper.
        const int pidfd = child.pidfd;
        lock.unlock();
        const bool ended = pidfd_readable(pidfd, std::isinf(left) ? -1 : static_cast<int>(left * 1000) + 1);
        lock.lock();
        found = children_.find(pid);
        if (ended && found != children_.end()) found->second.status = SIGKILL;
        continue;
      }
      if (std::isinf(left)) {
        changed_.wait(lock);
      } else {
        changed_.wait_for(lock, std::chrono::duration<double>(left));
      }
    }
  }

  void signal(pid_t pid, int sig) {
    std::lock_guard lock(mutex_);
    auto found = children_.find(pid);
    if (found != children_.end()) send(found->first, found->second, sig);
  }

  size_t signal_all(int sig) {
    std::lock_guard lock(mutex_);
    size_t left = 0;
    for (auto& [pid, child] : children_) {
      const bool ended = child.kept ? child.status || pidfd_readable(child.pidfd, 0) : own_child_ended(pid);
      if (ended) continue;
      ++left;
      if (sig != 0) send(pid, child, sig);
    }
    return left;
  }

  bool kept_by_keeper() {
    std::lock_guard lock(mutex_);
    return keeper_alive_ && child_keeper_socket() >= 0;
  }

 private:
  struct Child {
    bool kept = false;             // started by the keeper; else our own child
    int pidfd = -1;                // kept: refers to this very process, whatever reuses its id
    std::optional<int> status;     // kept: the raw wait status the keeper reported
  };

  ChildTable() = default;

  // Called with mutex_ held. Our own child is not reaped while it is in the table, so its
  // process id still names it.
  static void send(pid_t pid, const Child& child, int sig) {
    if (!child.kept) {
      ::kill(pid, sig);
    } else if (!child.status) {
      ::syscall(SYS_pidfd_send_signal, child.pidfd, sig, nullptr, 0);
    }
  }

  // Nothing when the keeper cannot take the request: the caller starts the child itself.
  std::optional<Result<pid_t>> start_by_keeper(const ChildPlan& plan) {
    const int sock = child_keeper_socket();
    if (sock < 0 || !start_reader(sock)) return std::nullopt;
    std::vector<int> passed;
    std::unique_lock lock(mutex_);
    if (!keeper_alive_) return std::nullopt;
    const uint64_t id = ++last_request_;
    waiting_[id] = std::nullopt;  // before it is sent, so the reader finds it
    lock.unlock();
    // Sent without the lock: the keeper may be waiting for the reader to take its reports.
    const bool sent = send_request(sock, encode_request(plan, id, passed), passed);
    lock.lock();
    if (!sent) {
      waiting_.erase(id);
      return std::nullopt;
    }
    changed_.wait(lock, [&] { return waiting_[id].has_value() || !keeper_alive_; });
    const std::optional<KeeperReport> report = waiting_[id];
    waiting_.erase(id);
    if (!report || (report->pid < 0 && report->error == E2BIG)) return std::nullopt;
    if (report->pid < 0) return Result<pid_t>(Error{std::strerror(report->error)});
    return Result<pid_t>(report->pid);
  }

  bool start_reader(int sock) {
    std::call_once(reader_started_, [&] {
      try {
        std::thread([this, sock] { read_reports(sock); }).detach();
        std::lock_guard lock(mutex_);
        keeper_alive_ = true;
      } catch (const std::system_error&) {
      }
    });
    std::lock_guard lock(mutex_);
    return keeper_alive_;
  }

  // The "child-reports" thread: the keeper's reports into the table, until the keeper is gone.
  void read_reports(int sock) {
    set_thread_name("child-reports");
    while (true) {
      KeeperReport report;
      iovec data{&report, sizeof report};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
      msghdr message{};
      message.msg_iov = &data;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      const ssize_t n = ::recvmsg(sock, &message, MSG_CMSG_CLOEXEC);
      if (n < 0 && errno == EINTR) continue;
      if (n != static_cast<ssize_t>(sizeof report)) break;
      int pidfd = -1;
      if (cmsghdr* header = CMSG_FIRSTHDR(&message); header && header->cmsg_type == SCM_RIGHTS) {
        std::memcpy(&pidfd, CMSG_DATA(header), sizeof pidfd);
      }
      std::lock_guard lock(mutex_);
      if (report.kind == KeeperReport::Started) {
        if (report.pid >= 0) children_[report.pid] = Child{true, pidfd, std::nullopt};
        waiting_[report.id] = report;
      } else if (auto found = children_.find(report.pid); found != children_.end() && found->second.kept) {
        found->second.status = report.status;
      }
      changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    keeper_alive_ = false;
    changed_.notify_all();
  }

  std::optional<ExitStatus> wait_own(pid_t pid, double timeout_s, double deadline) {
    auto pause = std::chrono::milliseconds(1);
    while (true) {
      {
        // Reaped under the lock, so no signal sent under it can reach a reused process id.
        std::lock_guard lock(mutex_);
        int raw = 0;
        pid_t reaped;
        do {
          reaped = ::waitpid(pid, &raw, WNOHANG);
        } while (reaped < 0 && errno == EINTR);
        if (reaped != 0) {
          children_.erase(pid);
          return reaped == pid ? decode_status(raw) : ExitStatus{};
        }
      }
      if (timeout_s < 0) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        continue;
      }
      if (now_s() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(pause);
      if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<pid_t, Child> children_;                            // guarded by mutex_
  std::map<uint64_t, std::optional<KeeperReport>> waiting_;    // start requests sent; guarded by mutex_
  uint64_t last_request_ = 0;                                  // guarded by mutex_
  bool keeper_alive_ = false;                                  // guarded by mutex_
  std::once_flag reader_started_;
};

}  // namespace

Result<pid_t> start(const ChildPlan& plan) { return ChildTable::get().start(plan); }
std::optional<ExitStatus> wait(pid_t pid, double timeout_s) { return ChildTable::get().wait(pid, timeout_s); }
void signal(pid_t pid, int sig) { ChildTable::get().signal(pid, sig); }
size_t signal_all(int sig) { return ChildTable::get().signal_all(sig); }
bool kept_by_keeper() { return ChildTable::get().kept_by_keeper(); }

}  // namespace vesperine::child_table
