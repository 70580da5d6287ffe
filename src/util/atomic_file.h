// Replacing a file so that it is never seen half-written and survives a power cut: the bytes go
// to a temporary file of this write alone, created exclusively in the target's folder without
// following links, with exactly the given mode; it is written in full, flushed to disk, renamed
// over the target, and the folder is flushed. Two writers of one target never share a temporary
// file, so the rename always installs a complete file.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vesperine {

struct AtomicWriteOptions {
  // Permissions of the new file (not reduced by the umask).
  mode_t mode = 0600;
  // Moves `from` onto `to`, replacing it; returns 0 or an errno value. Empty: rename(2).
  // Tests inject failures here.
  std::function<int(const std::string& from, const std::string& to)> rename;
};

// Why a write failed: the errno value, and the step and path in words for logs and details.
struct WriteFailure {
  int error = 0;
  std::string detail;
};

// The temporary files are named "<target name>.XXXXXX.tmp" (six random characters).
inline constexpr std::string_view kTempFileSuffix = ".tmp";

// On failure the target is untouched and no temporary file is left behind.
std::optional<WriteFailure> replace_file_atomically(const std::string& path, std::string_view bytes,
                                                    const AtomicWriteOptions& options = {});
// The same, with the failure as its detail text.
Status write_file_atomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteOptions& options = {});

// True for a name this module gives the temporary files of `target_name`.
bool is_temp_file_name_of(std::string_view name, std::string_view target_name);

// Where a write to `path` lands: when `path` is a symbolic link (or a chain of them), the file
// the last link names, even if that file does not exist yet; otherwise `path` itself.
std::string final_link_target(const std::string& path);

// Flushes a folder's entries (a rename or a new file in it) to disk.
Status sync_directory(const std::string& dir);

// The folder part of a path: "a/b" for "a/b/c", "." for "c", "/" for "/c".
std::string parent_directory(const std::string& path);

// A write past the file-size limit (`ulimit -f`) ends the process with SIGXFSZ unless the signal
// is ignored; ignored, the write fails with EFBIG like any other failed write. Process-wide.
void ignore_file_size_signal();

}  // namespace vesperine
