// What the system tells of other processes, read from /proc (Linux).
#pragma once

#include <string>
#include <vector>

namespace vesperine::test {

// True once the process has ended: gone, or a zombie not yet reaped.
bool process_ended(int pid);
// Process ids of the children of `parent` named `name` (any name when empty), zombies included,
// counting those its child keeper started for it (the keeper itself is not counted).
std::vector<int> children_of(int parent, const std::string& name);
std::vector<int> ffmpeg_children_of(int parent);

}  // namespace vesperine::test
