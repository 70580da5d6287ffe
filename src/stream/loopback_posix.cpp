/*
 * Opens the loopback TCP sockets that join the program to its FFmpeg children, and writes whole
 * buffers to them. A descriptor that is returned belongs to the caller; on a failed path it is
 * closed here first.
 */
#include "stream/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesperine {

namespace {

sockaddr_in loopback_address(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

Result<uint16_t> reserve_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error{std::strerror(errno)};
  // Port 0 lets bind choose a free port; getsockname then writes the chosen one into `address`, in
  // network byte order.
  sockaddr_in address = loopback_address(0);
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved before close, which may change errno and so the text reported.
    const int error = errno;
    ::close(fd);
    return Error{std::strerror(error)};
  }
  ::close(fd);
  return static_cast<uint16_t>(ntohs(address.sin_port));
}

Result<LoopbackListener> listen_loopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error{std::strerror(errno)};
  sockaddr_in address = loopback_address(0);
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(fd);
    return Error{std::strerror(error)};
  }
  // The socket stays open, so unlike with reserve_loopback_port the port remains held for the
  // caller.
  return LoopbackListener{fd, static_cast<uint16_t>(ntohs(address.sin_port))};
}

int connect_loopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = loopback_address(port);
  // No retry here on EINTR: the caller tries again shortly anyway.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  // Small writes then go out at once, without waiting for earlier data to be acknowledged.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));  // best effort
  return fd;
}

bool send_all(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL makes a broken connection an ordinary error, where SIGPIPE would by default end
    // the program.
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A send may take only a part: with 4096 bytes to go and 1000 taken, the next round starts at
    // byte 1000 with 3096 left.
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vesperine
