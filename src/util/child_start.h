// Starting a child process that ends with this one: if this process ends without ending its
// children first (killed, crashed), each child gets SIGTERM, on which FFmpeg still finishes its
// outputs (a recording closes its file readably). Internal to subprocess_posix.cpp.
//
// Linux sends that signal when the *thread* that started the child ends, so every child is
// started from one thread that lives as long as the process ("child-start"), never from the
// short-lived worker that asked for it.
#pragma once

#include <sys/types.h>

#include <array>

#include "util/result.h"

namespace vesperine {

struct ChildPlan {
  const char* path = nullptr;  // an executable's path (not looked up on PATH)
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  // For standard input, output and error: a descriptor to put there, or -1.
  std::array<int, 3> stdio_from{-1, -1, -1};
  // Where stdio_from is -1: true puts /dev/null there, false keeps ours.
  std::array<bool, 3> stdio_null{false, false, false};
};

// The new child's process id; on failure the system's error number.
Result<pid_t> start_child(const ChildPlan& plan);

}  // namespace vesperine
