// One loaded Bible translation: its verses and the indexes built once when it is made.
// Threads: built and read on the UI thread; a Bible never changes after it is built.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bible/books.h"

namespace vesperine {

struct Verse {
  uint8_t book = 0;  // 0-65, index into BOOKS
  uint16_t chapter = 0;
  uint16_t verse = 0;
  std::string text;

  friend bool operator==(const Verse&, const Verse&) = default;
};

class Bible {
 public:
  // Builds the indexes; invalid UTF-8 in a text becomes U+FFFD. Verses whose book is above 65
  // are left out. When a chapter's verses are scattered through the list, its later verses are
  // moved up behind its first run (keeping their order), so that a chapter is always one
  // unbroken range of `verses()`.
  Bible(std::string abbr, std::string name, std::vector<Verse> verses);

  const std::string& abbr() const { return abbr_; }
  const std::string& name() const { return name_; }
  const std::vector<Verse>& verses() const { return verses_; }
  // Verse i's text lower-cased with full Unicode case mapping (for word search).
  std::string_view lower_text(size_t i) const {
    return std::string_view(lower_blob_).substr(lower_starts_[i], lower_starts_[i + 1] - 1 - lower_starts_[i]);
  }
  // All lower-cased texts in verse order, each followed by a line feed, so that a search can
  // scan one buffer; lower_starts()[i] is where verse i begins (one more entry at the end).
  const std::string& lower_blob() const { return lower_blob_; }
  const std::vector<size_t>& lower_starts() const { return lower_starts_; }
  // Highest chapter number per book, 0 for a book without verses.
  const std::array<uint16_t, kBookCount>& chapter_counts() const { return chapter_counts_; }
  // Half-open index range into verses() of a chapter; none when the chapter does not occur.
  std::optional<std::pair<size_t, size_t>> chapter_range(uint8_t book, uint16_t chapter) const;

 private:
  std::string abbr_;
  std::string name_;
  std::vector<Verse> verses_;
  std::string lower_blob_;
  std::vector<size_t> lower_starts_;
  // Key: book << 16 | chapter.
  std::unordered_map<uint32_t, std::pair<size_t, size_t>> chapter_index_;
  std::array<uint16_t, kBookCount> chapter_counts_{};
};

// The verses of one chapter, in order; empty when the chapter does not occur.
std::span<const Verse> chapter_verses(const Bible& bible, uint8_t book, uint16_t chapter);

// One built-in text: a gzip member of "book<TAB>chapter<TAB>verse<TAB>text" lines. Lines that do
// not parse (and a damaged member's rest) are left out without a message.
Bible load_builtin_bible(std::string abbr, std::string name, std::span<const unsigned char> gz);

// The lines of a decompressed built-in text as verses (exposed for tests).
std::vector<Verse> parse_builtin_lines(std::string_view text);

// "WEB" and "KJV" first, then every verse-per-line "*.txt" file of `folder` in file-name order.
// Files that cannot be read or parsed are passed over silently.
std::vector<Bible> load_bibles(const std::optional<std::filesystem::path>& folder);

}  // namespace vesperine
