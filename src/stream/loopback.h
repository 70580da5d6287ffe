// Loopback TCP between the program and its FFmpeg children: for the sound input FFmpeg listens
// and the sound feeder connects; for the live stream's encoded output the relay thread listens
// and FFmpeg connects.
// Any thread; blocking calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/result.h"

namespace vesperine {

// A port on 127.0.0.1 that was free a moment ago: bound with port 0, read back, closed again.
// The error is the system's text.
Result<uint16_t> reserve_loopback_port();

// A listening socket on 127.0.0.1 with a port chosen by the system (close-on-exec): the socket
// and its port. The error is the system's text.
struct LoopbackListener {
  int fd = -1;
  uint16_t port = 0;
};
Result<LoopbackListener> listen_loopback();

// A connected socket to 127.0.0.1:port with Nagle's algorithm off (close-on-exec), or -1.
int connect_loopback(uint16_t port);

// Sends every byte (MSG_NOSIGNAL; retried on EINTR and short sends). False on any error.
bool send_all(int fd, const void* data, size_t size);

}  // namespace vesperine
