// Starting a child process from a plan made beforehand (program path, arguments, environment,
// standard descriptors). Internal to the util library: callers use Subprocess.
//
// The child gets SIGTERM when the thread that started it ends (the parent-death signal), so a
// child never outlives its starter. Linux sends that signal again at every hand-over while a
// many-threaded starter dies, and FFmpeg takes a second SIGTERM as "exit now" and leaves its
// file unfinished: children are therefore started by the single-threaded keeper process
// (child_keeper.h) whenever there is one, and only without it from this process's own
// long-lived "child-start" thread.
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
  // Where stdio_from is -1: true puts /dev/null there, false keeps the starter's.
  std::array<bool, 3> stdio_null{false, false, false};
};

// Starts the child from the calling thread, which waits until the program runs or fails to.
// The child's process id, or -1 with the system's error number in *error.
pid_t start_child_here(const ChildPlan& plan, int* error);

// Starts the child from this process's "child-start" thread, which lives as long as the process.
Result<pid_t> start_child_on_own_thread(const ChildPlan& plan);

}  // namespace vesperine
