// The child keeper: a small single-threaded process forked from this one as it starts, before
// any thread exists, that starts every child on this process's behalf and ends them when this
// process ends, however it ends (quit, SIGKILL, a crash, running out of memory): each live child
// gets exactly one SIGTERM, kChildGraceSeconds to finish (FFmpeg closes its file), then SIGKILL.
// The children's parent-death signal points at the keeper, which has one thread, so it fires
// once should the keeper itself be killed.
//
// The two talk over a Unix sequenced-packet socket, one request or report per message.
// This process -> keeper: StartRequest, then the program's path, its arguments and its
// environment as NUL-terminated strings, with the standard descriptors to give the child
// attached (SCM_RIGHTS). Keeper -> this process: a Started report per request (with a pidfd of
// the child attached, so signals never reach a reused process id), and an Exited report per child.
// When this process's end of the socket closes, the keeper ends the children and exits.
// Internal to the util library (child_table_linux.cpp).
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace vesperine {

inline constexpr double kChildGraceSeconds = 5.0;

enum class StdioSource : uint32_t {
  Null = 0,    // /dev/null
  Passed = 1,  // the next descriptor attached to the message
  Keeper = 2,  // the keeper's own (this process's standard descriptor was closed)
};

struct StartRequest {
  uint64_t id = 0;
  StdioSource stdio[3] = {StdioSource::Null, StdioSource::Null, StdioSource::Null};
  uint32_t argc = 0;
  uint32_t envc = 0;
};

struct KeeperReport {
  enum Kind : uint32_t { Started = 1, Exited = 2 };
  Kind kind = Started;
  uint64_t id = 0;    // Started: the request's id
  pid_t pid = -1;     // -1 when the child could not be started
  int32_t error = 0;  // Started with pid -1: the system's error number
  int32_t status = 0; // Exited: the raw wait status
};

// This process's end of the socket to the keeper, or -1 when there is none (it could not be
// made, or this is a forked copy of the process that started it).
int child_keeper_socket();

}  // namespace vesperine
