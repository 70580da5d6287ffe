// How much of a relay's stream its server has taken in and how much it has read, from the
// server's TCP acknowledgements and receive window: the window's right edge (bytes acknowledged
// plus the window the server still offers) moves on as the server's program reads, and hardly
// at all when it does not. So a server that stops reading is seen within seconds, however
// many seconds of stream its receive buffer still swallows. Linux only.
//
// Threads: any; it reads /proc and asks the kernel, and keeps nothing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace vesperine {

struct PeerWindow {
  uint64_t acknowledged = 0;  // bytes the server's system has taken in
  uint64_t right_edge = 0;    // acknowledged plus the window it offers
  uint64_t unacknowledged = 0;  // sent or waiting to be sent, and not yet acknowledged
};

// The window of process `pid`'s established TCP connection (the busiest, if it has several);
// nothing where the system cannot tell.
std::optional<PeerWindow> peer_window(pid_t pid);

// Has the system probe process `pid`'s TCP connections whenever one has been idle for a second.
// The server's system answers each probe with its window as it stands, so whether its program
// reads is still told once nothing more is sent (after the stream's end), where otherwise the
// window last told, from before a short stall, would stand for ever. Nothing where the system
// does not allow it (it needs the right to trace the process, as a parent has over its child).
void keep_peer_window_told(pid_t pid);

}  // namespace vesperine
