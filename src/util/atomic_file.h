// Replacing a file so that it is never seen half-written and survives a power cut: the bytes go
// to a temporary file created afresh without following links, with exactly the given mode; it is
// written in full, flushed to disk, renamed over the target, and the folder is flushed.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vesperine {

struct AtomicWriteOptions {
  // The temporary file, in the target's folder. Empty: the target's path plus ".tmp".
  std::string temp_path;
  // Permissions of the new file (not reduced by the umask).
  mode_t mode = 0600;
  // Moves `from` onto `to`, replacing it; returns 0 or an errno value. Empty: rename(2).
  // Tests inject failures here.
  std::function<int(const std::string& from, const std::string& to)> rename;
};

// On failure the target is untouched and the error names the step in plain words. A failed
// rename leaves the complete temporary file behind; the next write replaces it.
Status write_file_atomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteOptions& options = {});

// Flushes a folder's entries (a rename or a new file in it) to disk.
Status sync_directory(const std::string& dir);

// The folder part of a path: "a/b" for "a/b/c", "." for "c", "/" for "/c".
std::string parent_directory(const std::string& path);

}  // namespace vesperine
