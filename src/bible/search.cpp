#include "bible/search.h"

#include <string.h>

#include <algorithm>

#include "util/text.h"

namespace vesperine {

namespace {

// The query lower-cased and split at runs of white space.
std::vector<std::string> query_words(const std::string& lower) {
  std::vector<std::string> words;
  std::string current;
  size_t pos = 0;
  while (pos < lower.size()) {
    const size_t start = pos;
    const char32_t c = utf8_next(lower, pos);
    if (is_white_space(c)) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current.append(lower, start, pos - start);
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

bool contains(std::string_view text, std::string_view needle) {
  return memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
}

// Indexes of the verses whose lower-cased text contains `needle`, in order. One scan of the
// whole lower-cased Bible with glibc's memmem (two-way search) instead of one call per verse;
// a match that runs over the end of its verse does not count.
std::vector<size_t> verses_containing(const Bible& bible, std::string_view needle) {
  std::vector<size_t> hits;
  const std::string& blob = bible.lower_blob();
  const std::vector<size_t>& starts = bible.lower_starts();
  size_t from = 0;
  while (from < blob.size()) {
    const void* found = memmem(blob.data() + from, blob.size() - from, needle.data(), needle.size());
    if (!found) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - blob.data());
    const size_t verse =
        static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
    const size_t text_end = starts[verse + 1] - 1;  // the line feed after the verse
    if (at + needle.size() <= text_end) {
      hits.push_back(verse);
      from = starts[verse + 1];
    } else {
      from = at + 1;
    }
  }
  return hits;
}

}  // namespace

std::vector<size_t> search_verses(const Bible& bible, std::string_view query, size_t limit) {
  const std::vector<std::string> words = query_words(to_lower(query));
  if (words.empty() || limit == 0) return {};
  const std::string phrase = to_lower(trim(query));

  std::vector<size_t> result = verses_containing(bible, phrase);
  if (result.size() >= limit) {
    result.resize(limit);
    return result;
  }
  // Every word is part of the phrase, so each phrase hit also holds every word: word hits are
  // the verses that hold them all, less the phrase hits. Scan for the longest word (usually the
  // rarest) and test the others only in the verses it finds.
  const auto longest = std::max_element(words.begin(), words.end(),
                                        [](const auto& a, const auto& b) { return a.size() < b.size(); });
  const std::vector<size_t> phrase_hits = result;
  for (size_t verse : verses_containing(bible, *longest)) {
    if (std::binary_search(phrase_hits.begin(), phrase_hits.end(), verse)) continue;
    const std::string_view text = bible.lower_text(verse);
    if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return contains(text, w); })) {
      result.push_back(verse);
      if (result.size() == limit) break;
    }
  }
  return result;
}

}  // namespace vesperine
