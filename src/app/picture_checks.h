// Pictures that reach the outputs (backgrounds, corner pictures and picture slides) are followed
// until the picture cache has decoded them; one that cannot be read is told to the operator in
// an error toast, once for each time it is put on the outputs. UI thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "model/live_state.h"

namespace vesperine {

struct App;

struct PictureWatch {
  uint64_t live_version = 0;         // the engine version last looked at
  std::set<std::string> on_outputs;  // the picture files on the outputs at that version
  std::set<std::string> pending;     // of those, the ones the cache has not decoded yet
};

// The picture files the live state puts on either output.
std::set<std::string> output_picture_paths(const LiveState& live);

// Once per frame: notes pictures that newly reached the outputs, and says which of them
// turned out unreadable.
void report_unreadable_pictures(App& app);

}  // namespace vesperine
