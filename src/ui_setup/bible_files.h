// "Add a Bible file (VPL .txt)…": reading a verse-per-line file the operator chose, adding it
// to the loaded Bibles and keeping a copy in the Bibles folder for the next start.
// The file is read, parsed and copied on a worker, since the operator may choose anything the
// file system holds (a FIFO would wait for ever, a device would read without end); the list of
// Bibles changes on the UI thread once the worker's answer has come.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bible/bible.h"
#include "util/channel.h"

namespace vesperine {

struct App;

// What the worker needs, made on the UI thread from the Bibles loaded now: the new Bible's
// name (the file's stem) and a code unique among the Bibles that stay.
struct BibleFileRequest {
  std::filesystem::path file;
  std::filesystem::path bibles_dir;
  std::string stem;
  std::string abbr;
};
BibleFileRequest bible_file_request(const std::vector<Bible>& bibles, const std::filesystem::path& file,
                                    const std::filesystem::path& bibles_dir);

// The worker's answer: the line shown under the Bibles list, and the Bible when the file was one.
//   "Added {abbr} with {n} verses", "Couldn't read the file: {why}",
//   "That file doesn't look like a verse-per-line Bible".
// When the copy cannot be written the line says so, since the Bible would be missing at the
// next start.
struct ReadBibleFile {
  std::string status;
  std::optional<Bible> bible;
};
// Worker: only a plain file of at most kMaxBibleFileBytes is read.
ReadBibleFile read_bible_file(const BibleFileRequest& request);
// UI thread: puts the Bible in the list in place of an earlier copy of the same file (same
// name) and returns the status line. An earlier copy is replaced only by a file that was read
// as a Bible, and the built-in Bibles are never replaced.
std::string take_bible_file(std::vector<Bible>& bibles, ReadBibleFile read);

// Starts reading a chosen file on a "bible-file" worker; its answer is taken by
// finish_adding_bible_file in a later frame. Meanwhile no other file is added.
void start_adding_bible_file(App& app, const std::filesystem::path& file);
bool bible_file_being_added(const App& app);
void finish_adding_bible_file(App& app);

}  // namespace vesperine
