// What the system tells of other processes, read from /proc (Linux).
#pragma once

#include <vector>

namespace vesperine::test {

// True once the process has ended: gone, or a zombie not yet reaped.
bool process_ended(int pid);
// Process ids of the children of `parent` whose name is "ffmpeg".
std::vector<int> ffmpeg_children_of(int parent);

}  // namespace vesperine::test
