// The running program itself: where its executable is, and starting a process that outlives
// the call (a new instance of the program).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesperine {

// The running executable's path from /proc/self/exe; nullopt when it cannot be read.
std::optional<std::string> own_executable_path();

// Starts argv (argv[0] a path or a name on PATH) in a session of its own, standard input from
// /dev/null and no descriptors of ours, and does not wait for it; a helper thread reaps it
// when it ends while we still run. True when the process started.
bool spawn_detached(const std::vector<std::string>& argv);

}  // namespace vesperine
