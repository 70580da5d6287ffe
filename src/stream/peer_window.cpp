/*
 * Asks the Linux kernel how far the other end of a process's TCP connection has got: what it has
 * acknowledged and how much more it will take. The process's sockets are found by inode under
 * /proc and matched with the established sockets that the kernel lists over netlink.
 * keep_peer_window_told turns on keepalive probes for the same process's sockets, whose answers
 * carry the peer's current window. A step that fails gives no figure or leaves a socket as it was,
 * and on other systems both functions do nothing of this.
 */
#include "stream/peer_window.h"

#ifdef __linux__

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "stream/encoder_workers.h"

namespace vesperine {

namespace {

constexpr int kEstablished = 1;  // TCP_ESTABLISHED in the kernel's numbering

// The process's sockets: (its descriptor number, the socket's inode).
std::vector<std::pair<int, uint64_t>> sockets_of(pid_t pid) {
  std::vector<std::pair<int, uint64_t>> sockets;
  std::error_code error;
  const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
  // A folder that cannot be opened, as when the process is gone, gives an empty walk and so an
  // empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // A descriptor closed during the walk fails to read as a link and is passed over, like files
    // and pipes.
    if (error || target.rfind("socket:[", 0) != 0) continue;
    // An entry named 7 that links to "socket:[48213]" gives (7, 48213): the prefix is 8 characters
    // long and the number ends at the bracket.
    sockets.emplace_back(std::atoi(entry.path().filename().c_str()),
                         std::strtoull(target.c_str() + 8, nullptr, 10));
  }
  return sockets;
}

std::set<uint64_t> socket_inodes(pid_t pid) {
  // Copied descriptors can share one socket, whose inode is then kept once.
  std::set<uint64_t> inodes;
  for (const auto& socket : sockets_of(pid)) inodes.insert(socket.second);
  return inodes;
}

// Walks the established TCP sockets of one address family, calling `on_socket(message,
// tcp_info bytes, their length)` for each.
template <class OnSocket>
void each_tcp_socket(uint8_t family, OnSocket&& on_socket) {
  UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (fd.get() < 0) return;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof(ask);
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // The dump flag asks for every matching socket, so the answer may be spread over many messages.
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = family;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  // A bit mask by state number: 1 << 1 = 2 lets established connections through and nothing else.
  ask.request.idiag_states = 1u << kEstablished;
  // Extensions are numbered from 1 but their bits from 0, hence the - 1. Without this bit the
  // answer would carry no tcp_info.
  ask.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
  if (::send(fd.get(), &ask, sizeof(ask), 0) != static_cast<ssize_t>(sizeof(ask))) return;
  alignas(nlmsghdr) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = ::recv(fd.get(), buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    int left = static_cast<int>(n);
    // One recv can hold several messages, and the list can take several recv calls; only the done
    // or error message, or a failed recv, ends the walk.
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) return;
      const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
      // What is left of the message after its fixed part is a row of attributes, of which only the
      // tcp_info one is used.
      int attributes_left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(*message)));
      for (auto* attribute = reinterpret_cast<const rtattr*>(message + 1);
           RTA_OK(attribute, attributes_left); attribute = RTA_NEXT(attribute, attributes_left)) {
        if (attribute->rta_type == INET_DIAG_INFO) {
          on_socket(*message, static_cast<const char*>(RTA_DATA(attribute)),
                    static_cast<size_t>(RTA_PAYLOAD(attribute)));
        }
      }
    }
  }
}

}  // namespace

std::optional<PeerWindow> peer_window(pid_t pid) {
  const std::set<uint64_t> inodes = socket_inodes(pid);
  if (inodes.empty()) return std::nullopt;
  std::optional<PeerWindow> window;
  for (const uint8_t family : {uint8_t{AF_INET}, uint8_t{AF_INET6}}) {
    each_tcp_socket(family, [&](const inet_diag_msg& message, const char* info, size_t length) {
      // Kernels before 5.4 do not report the offered window.
      if (!inodes.count(message.idiag_inode) ||
          length < offsetof(tcp_info, tcpi_snd_wnd) + sizeof(uint32_t)) {
        return;
      }
      // The kernel's tcp_info may be longer or shorter than the one compiled in: the common part
      // is copied and the rest stays zero.
      tcp_info copy{};
      std::memcpy(&copy, info, std::min(length, sizeof(copy)));
      // Of several connections, the one with the most acknowledged bytes wins, so 90,000 replaces
      // 5,000; on a tie the first one found stays.
      if (window && window->acknowledged >= copy.tcpi_bytes_acked) return;
      // The second figure is the total the peer has agreed to take so far: 90,000 acknowledged and
      // a window of 65,535 give 155,535. The third is what the socket's send queue still holds.
      window = PeerWindow{copy.tcpi_bytes_acked, copy.tcpi_bytes_acked + copy.tcpi_snd_wnd,
                          message.idiag_wqueue};
    });
  }
  return window;
}

void keep_peer_window_told(pid_t pid) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_getfd)
  // Probes a second apart; unanswered for half a minute, the system gives the connection up.
  constexpr int kIdleSeconds = 1, kProbeSeconds = 1, kUnansweredProbes = 30;
  const UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  // A process that has gone, or a kernel without this call, leaves the sockets as they were.
  if (process.get() < 0) return;
  for (const auto& socket : sockets_of(pid)) {
    // A copy of the child's socket: the options set on it are the socket's own.
    const UniqueFd copy(static_cast<int>(::syscall(SYS_pidfd_getfd, process.get(), socket.first, 0)));
    // The descriptor may have been closed since it was listed; the others are still tried.
    if (copy.get() < 0) continue;
    const int on = 1;
    // The three timings that follow have no effect unless keepalive itself is on, so a socket that
    // refuses it is skipped.
    if (::setsockopt(copy.get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0) continue;
    ::setsockopt(copy.get(), IPPROTO_TCP, TCP_KEEPIDLE, &kIdleSeconds, sizeof(kIdleSeconds));
    ::setsockopt(copy.get(), IPPROTO_TCP, TCP_KEEPINTVL, &kProbeSeconds, sizeof(kProbeSeconds));
    ::setsockopt(copy.get(), IPPROTO_TCP, TCP_KEEPCNT, &kUnansweredProbes, sizeof(kUnansweredProbes));
  }
#else
  (void)pid;
#endif
}

}  // namespace vesperine

#else

namespace vesperine {

// The same empty answer as on Linux when no connection is found, so callers need no separate case.
std::optional<PeerWindow> peer_window(pid_t) { return std::nullopt; }

void keep_peer_window_told(pid_t) {}

}  // namespace vesperine

#endif
