#include "ui_setup/bible_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "bible/vpl.h"
#include "util/atomic_file.h"
#include "util/regular_file.h"
#include "util/result.h"
#include "util/text.h"
#include "util/thread_name.h"
#include "util/wording.h"

namespace vesperine {
namespace {

bool is_builtin(const Bible& bible) {
  return (bible.abbr() == "WEB" && bible.name() == "World English Bible") ||
         (bible.abbr() == "KJV" && bible.name() == "King James Version");
}

// A Bible the new file replaces: an earlier copy of a file of the same name.
bool replaced_by(const Bible& bible, const std::string& stem) { return bible.name() == stem && !is_builtin(bible); }

Result<std::string> read_text_file(const std::filesystem::path& path) {
  ReadRegularFile read = read_regular_file(path.string(), kMaxBibleFileBytes);
  switch (read.problem) {
    case OutsideFileProblem::None: break;
    case OutsideFileProblem::NotARegularFile:
      return Error{"it isn't an ordinary file (it may be a folder, a device or a pipe)"};
    case OutsideFileProblem::TooLarge:
      return Error{fmt::format("it is larger than {} MB, far too large for a Bible",
                               kMaxBibleFileBytes / (1024 * 1024))};
    case OutsideFileProblem::Missing:
    case OutsideFileProblem::NoPermission:
    case OutsideFileProblem::ReadFailed:
      return Error{std::strerror(read.error != 0 ? read.error : EIO)};
  }
  if (!is_valid_utf8(read.bytes)) return Error{"it isn't UTF-8 text"};
  return std::move(read.bytes);
}

// Writes the copy atomically, so a failed write never leaves half a Bible that the next start
// would read. The reason is the system's own short words ("No space left on device", "File too
// large").
Status write_copy(const std::filesystem::path& dir, const std::string& stem, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return Error{error.message()};
  if (const auto failed = replace_file_atomically((dir / (stem + ".txt")).string(), text)) {
    return Error{std::strerror(failed->error)};
  }
  return {};
}

void bible_file_thread(BibleFileRequest request, Sender<ReadBibleFile> sender) {
  set_thread_name("bible-file");
  sender.send(read_bible_file(request));
}

}  // namespace

BibleFileRequest bible_file_request(const std::vector<Bible>& bibles, const std::filesystem::path& file,
                                    const std::filesystem::path& bibles_dir) {
  BibleFileRequest request;
  request.file = file;
  request.bibles_dir = bibles_dir;
  request.stem = file.has_filename() ? utf8_lossy(file.stem().native()) : "bible";
  // The code must be unique among the Bibles that stay, so a file added again keeps its code.
  const std::string base = bible_abbrev_from_stem(request.stem);
  const auto taken = [&](const std::string& code) {
    return std::any_of(bibles.begin(), bibles.end(),
                       [&](const Bible& b) { return !replaced_by(b, request.stem) && b.abbr() == code; });
  };
  request.abbr = base;
  for (size_t n = 2; taken(request.abbr); ++n) request.abbr = base + std::to_string(n);
  return request;
}

ReadBibleFile read_bible_file(const BibleFileRequest& request) {
  auto text = read_text_file(request.file);
  if (!text) return {fmt::format("Couldn't read the file: {}", text.error()), std::nullopt};
  std::optional<Bible> bible = parse_vpl_bible(request.abbr, request.stem, *text);
  if (!bible) return {"That file doesn't look like a verse-per-line Bible", std::nullopt};
  std::string status = fmt::format("Added {} with {}", request.abbr, count_of(bible->verses().size(), "verse", "verses"));
  const Status copied = write_copy(request.bibles_dir, request.stem, *text);
  if (!copied) status += fmt::format(", but couldn't keep a copy for next time: {}", copied.error());
  return {std::move(status), std::move(bible)};
}

std::string take_bible_file(std::vector<Bible>& bibles, ReadBibleFile read) {
  if (read.bible) {
    const std::string stem = read.bible->name();
    std::erase_if(bibles, [&](const Bible& b) { return replaced_by(b, stem); });
    bibles.push_back(std::move(*read.bible));
  }
  return std::move(read.status);
}

void start_adding_bible_file(App& app, const std::filesystem::path& file) {
  if (app.bible_file_rx) return;
  BibleFileRequest request =
      bible_file_request(app.bibles, file, std::filesystem::path(app.store.dir()) / "bibles");
  auto [sender, receiver] = unbounded_channel<ReadBibleFile>();
  try {
    std::thread(bible_file_thread, request, std::move(sender)).detach();
  } catch (const std::system_error&) {
    // No thread to spare: read here. Only a plain file of bounded size is read, so this ends.
    app.bible_status = take_bible_file(app.bibles, read_bible_file(request));
    app.search_hits.clear();
    return;
  }
  app.bible_file_rx = std::move(receiver);
}

bool bible_file_being_added(const App& app) { return app.bible_file_rx.has_value(); }

void finish_adding_bible_file(App& app) {
  if (!app.bible_file_rx) return;
  RecvStatus status = RecvStatus::Empty;
  auto read = app.bible_file_rx->try_recv(&status);
  if (!read && status != RecvStatus::Closed) return;
  app.bible_file_rx.reset();
  app.bible_status = read ? take_bible_file(app.bibles, std::move(*read)) : "Couldn't read the file";
  app.search_hits.clear();  // positions in a Bible that may just have been replaced
}

}  // namespace vesperine
