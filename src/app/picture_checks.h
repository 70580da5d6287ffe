// Pictures and videos that reach the outputs (backgrounds, corner pictures and media slides)
// are followed until they are known to show: a picture until the picture cache has decoded it,
// a video until its source has a frame or a message. One that cannot be opened is told to the
// operator in an error toast naming the file, once for each time it is put on the outputs; so is
// a video that opened but stopped before its end (a file cut short).
// UI thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "model/live_state.h"

namespace vesperine {

struct App;

// Files of one kind on the outputs, each followed from the moment it is put on them.
struct FileWatch {
  std::set<std::string> on_outputs;  // on the outputs at the version last looked at
  std::set<std::string> pending;     // of those, the ones not yet known to open or not
};

struct PictureWatch {
  uint64_t live_version = 0;  // the engine version last looked at
  FileWatch pictures;         // by file path
  FileWatch videos;           // by video source key
  // Videos on the outputs already told as damaged since they were put on them.
  std::set<std::string> videos_told;
};

// The picture files the live state puts on either output.
std::set<std::string> output_picture_paths(const LiveState& live);
// The source keys of the videos the live state puts on either output.
std::set<std::string> output_video_keys(const LiveState& live);

// Once per frame: notes pictures and videos that newly reached the outputs, and says which of
// them turned out unreadable.
void report_unreadable_pictures(App& app);

}  // namespace vesperine
