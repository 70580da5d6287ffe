// Every child of the program not yet reaped, whether the keeper process started it
// (child_keeper.h) or this process did (child_start.h when there is no keeper): starting them,
// waiting for their ends, signalling them safely against process id reuse, and signalling them
// all. Internal to subprocess_posix.cpp.
// Threads: any; a child is waited for by one thread at a time (its Subprocess's owner).
#pragma once

#include <sys/types.h>

#include <optional>

#include "util/child_start.h"
#include "util/result.h"
#include "util/subprocess.h"

namespace vesperine::child_table {

// Started through the keeper when there is one, else from this process.
Result<pid_t> start(const ChildPlan& plan);
// How the child ended, once it has (then forgotten: ask once); waits up to timeout_s, for ever
// when it is negative. A child not in the table is told as ended with an empty status.
std::optional<ExitStatus> wait(pid_t pid, double timeout_s);
// Sends `sig` unless the child has ended.
void signal(pid_t pid, int sig);
// Sends `sig` (0: none) to every child that has not ended; how many have not.
size_t signal_all(int sig);
bool kept_by_keeper();

}  // namespace vesperine::child_table
