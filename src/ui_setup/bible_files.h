// "Add a Bible file (VPL .txt)…": reading a verse-per-line file the operator chose, adding it
// to the loaded Bibles and keeping a copy in the Bibles folder for the next start.
// UI thread (it reads the file and builds the Bible's indexes).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bible/bible.h"

namespace vesperine {

// Adds the Bible in `file` to `bibles` and writes a copy named after it into `bibles_dir`;
// returns the line shown under the Bibles list:
//   "Added {abbr} with {n} verses", "Couldn't read the file: {why}",
//   "That file doesn't look like a verse-per-line Bible".
// An earlier copy of the same file (same name) is replaced only once the new one has been read
// as a Bible, and the built-in Bibles are never replaced. When the copy cannot be written the
// line says so, since the Bible would be missing at the next start.
std::string add_bible_file(std::vector<Bible>& bibles, const std::filesystem::path& file,
                           const std::filesystem::path& bibles_dir);

}  // namespace vesperine
