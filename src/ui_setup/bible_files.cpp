#include "ui_setup/bible_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "bible/vpl.h"
#include "util/result.h"
#include "util/text.h"

namespace vesperine {
namespace {

bool is_builtin(const Bible& bible) {
  return (bible.abbr() == "WEB" && bible.name() == "World English Bible") ||
         (bible.abbr() == "KJV" && bible.name() == "King James Version");
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{std::strerror(errno)};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return Error{std::strerror(errno)};
  std::string text = std::move(bytes).str();
  if (!is_valid_utf8(text)) return Error{"it isn't UTF-8 text"};
  return text;
}

// Writes the copy through a temporary file, so a failed write never leaves half a Bible that
// the next start would read.
Status write_copy(const std::filesystem::path& dir, const std::string& stem, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return Error{error.message()};
  const std::filesystem::path target = dir / (stem + ".txt");
  const std::filesystem::path temp = dir / (stem + ".txt.tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Error{std::strerror(errno)};
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(temp, error);
      return Error{"the disk may be full"};
    }
  }
  std::filesystem::rename(temp, target, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Error{error.message()};
  }
  return {};
}

}  // namespace

std::string add_bible_file(std::vector<Bible>& bibles, const std::filesystem::path& file,
                           const std::filesystem::path& bibles_dir) {
  auto text = read_text_file(file);
  if (!text) return fmt::format("Couldn't read the file: {}", text.error());
  const std::string stem = file.has_filename() ? utf8_lossy(file.stem().native()) : "bible";

  const auto replaced = [&](const Bible& b) { return b.name() == stem && !is_builtin(b); };
  // The code must be unique among the Bibles that stay, so a file added again keeps its code.
  const std::string base = bible_abbrev_from_stem(stem);
  const auto taken = [&](const std::string& code) {
    return std::any_of(bibles.begin(), bibles.end(), [&](const Bible& b) { return !replaced(b) && b.abbr() == code; });
  };
  std::string abbr = base;
  for (size_t n = 2; taken(abbr); ++n) abbr = base + std::to_string(n);
  std::optional<Bible> bible = parse_vpl_bible(abbr, stem, *text);
  if (!bible) return "That file doesn't look like a verse-per-line Bible";

  std::erase_if(bibles, replaced);
  const size_t verses = bible->verses().size();
  bibles.push_back(std::move(*bible));
  std::string status = fmt::format("Added {} with {} verses", abbr, verses);
  const Status copied = write_copy(bibles_dir, stem, *text);
  if (!copied) status += fmt::format(", but couldn't keep a copy for next time: {}", copied.error());
  return status;
}

}  // namespace vesperine
