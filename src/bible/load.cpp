// Loading every Bible at start: the two built-ins, then the operator's files.
#include <algorithm>
#include <system_error>
#include <thread>

#include "bible/bible.h"
#include "bible/builtin_data.h"
#include "bible/vpl.h"
#include "util/regular_file.h"
#include "util/text.h"
#include "util/thread_name.h"

namespace vesperine {

namespace {

// The "*.txt" files of the folder (lower-case extension only, no sub-folders), in byte order of
// their names. An unlistable folder gives none.
std::vector<std::filesystem::path> bible_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return paths;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path& path = it->path();
    if (path.extension() == ".txt") paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void builtin_bible_thread(std::optional<Bible>& out) {
  set_thread_name("bible-load");
  out.emplace(load_builtin_bible("KJV", "King James Version", assets::bible_kjv_tsv_gz()));
}

}  // namespace

std::vector<Bible> load_bibles(const std::optional<std::filesystem::path>& folder) {
  std::vector<Bible> bibles;
  {
    // This runs before the first frame, so the two built-ins are unpacked side by side. The
    // worker builds only its own Bible and is joined before either is used.
    std::optional<Bible> kjv;
    std::thread worker(builtin_bible_thread, std::ref(kjv));
    bibles.push_back(load_builtin_bible("WEB", "World English Bible", assets::bible_web_tsv_gz()));
    worker.join();
    bibles.push_back(std::move(*kjv));
  }
  if (!folder) return bibles;

  for (const std::filesystem::path& path : bible_files(*folder)) {
    // Only plain files are read: a FIFO or device named *.txt would stall the start.
    ReadRegularFile read = read_regular_file(path.string(), kMaxBibleFileBytes);
    if (read.problem != OutsideFileProblem::None || !is_valid_utf8(read.bytes)) continue;
    const std::string stem = utf8_lossy(path.stem().native());
    std::string abbr = unique_bible_abbrev(bible_abbrev_from_stem(stem), bibles);
    if (auto bible = parse_vpl_bible(std::move(abbr), stem, read.bytes)) {
      bibles.push_back(std::move(*bible));
    }
  }
  return bibles;
}

}  // namespace vesperine
