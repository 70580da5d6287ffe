#include "bible/bible.h"

#include <algorithm>

#include "bible/lower_case.h"
#include "util/text.h"

namespace vesperine {

namespace {

uint32_t chapter_key(uint8_t book, uint16_t chapter) {
  return static_cast<uint32_t>(book) << 16 | chapter;
}

// A file may list one chapter's verses in several places (an appended book, lines out of order).
// A chapter is shown as one range of the verse list, so its later runs are moved up behind its
// first one; everything else keeps its order. Lists without scattered chapters stay untouched.
void group_scattered_chapters(std::vector<Verse>& verses) {
  std::unordered_map<uint32_t, uint32_t> first_seen;  // chapter key -> order of first appearance
  bool scattered = false;
  std::optional<uint32_t> previous;
  for (const Verse& v : verses) {
    const uint32_t key = chapter_key(v.book, v.chapter);
    if (previous == key) continue;
    const auto [it, inserted] =
        first_seen.try_emplace(key, static_cast<uint32_t>(first_seen.size()));
    if (!inserted) scattered = true;
    previous = key;
  }
  if (!scattered) return;
  std::stable_sort(verses.begin(), verses.end(), [&](const Verse& a, const Verse& b) {
    return first_seen.at(chapter_key(a.book, a.chapter)) <
           first_seen.at(chapter_key(b.book, b.chapter));
  });
}

}  // namespace

Bible::Bible(std::string abbr, std::string name, std::vector<Verse> verses)
    : abbr_(std::move(abbr)), name_(std::move(name)), verses_(std::move(verses)) {
  // A book number outside the 66-entry tables has no name and no chapter count; such a verse
  // could never be shown, so it is left out here whatever its source.
  std::erase_if(verses_, [](const Verse& v) { return v.book >= kBookCount; });
  group_scattered_chapters(verses_);

  bible_detail::BulkLowerCaser lower_caser;
  chapter_index_.reserve(1400);
  lower_starts_.reserve(verses_.size() + 1);
  size_t text_bytes = 0;
  for (const Verse& v : verses_) text_bytes += v.text.size() + 1;
  lower_blob_.reserve(text_bytes + text_bytes / 16);
  for (size_t i = 0; i < verses_.size(); ++i) {
    Verse& v = verses_[i];
    // Verse texts go on air and into the saved file: they must be valid UTF-8.
    if (!bible_detail::is_ascii(v.text) && !is_valid_utf8(v.text)) v.text = utf8_lossy(v.text);
    const auto [it, inserted] = chapter_index_.try_emplace(chapter_key(v.book, v.chapter), i, i + 1);
    if (!inserted) it->second.second = i + 1;
    chapter_counts_[v.book] = std::max(chapter_counts_[v.book], v.chapter);
    lower_starts_.push_back(lower_blob_.size());
    lower_caser.append_lower(lower_blob_, v.text);
    lower_blob_.push_back('\n');
  }
  lower_starts_.push_back(lower_blob_.size());
}

std::optional<std::pair<size_t, size_t>> Bible::chapter_range(uint8_t book, uint16_t chapter) const {
  const auto it = chapter_index_.find(chapter_key(book, chapter));
  if (it == chapter_index_.end()) return std::nullopt;
  return it->second;
}

std::span<const Verse> chapter_verses(const Bible& bible, uint8_t book, uint16_t chapter) {
  const auto range = bible.chapter_range(book, chapter);
  if (!range) return {};
  return std::span<const Verse>(bible.verses()).subspan(range->first, range->second - range->first);
}

}  // namespace vesperine
