#include "stream/peer_window.h"

#ifdef __linux__

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "stream/encoder_workers.h"

namespace vesperine {

namespace {

constexpr int kEstablished = 1;  // TCP_ESTABLISHED in the kernel's numbering

std::set<uint64_t> socket_inodes(pid_t pid) {
  std::set<uint64_t> inodes;
  std::error_code error;
  const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (error || target.rfind("socket:[", 0) != 0) continue;
    inodes.insert(std::strtoull(target.c_str() + 8, nullptr, 10));
  }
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
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = family;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = 1u << kEstablished;
  ask.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
  if (::send(fd.get(), &ask, sizeof(ask), 0) != static_cast<ssize_t>(sizeof(ask))) return;
  alignas(nlmsghdr) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = ::recv(fd.get(), buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    int left = static_cast<int>(n);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) return;
      const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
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
      tcp_info copy{};
      std::memcpy(&copy, info, std::min(length, sizeof(copy)));
      if (window && window->acknowledged >= copy.tcpi_bytes_acked) return;
      window = PeerWindow{copy.tcpi_bytes_acked, copy.tcpi_bytes_acked + copy.tcpi_snd_wnd,
                          message.idiag_wqueue};
    });
  }
  return window;
}

}  // namespace vesperine

#else

namespace vesperine {

std::optional<PeerWindow> peer_window(pid_t) { return std::nullopt; }

}  // namespace vesperine

#endif
