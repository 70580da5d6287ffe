#include "bible/search.h"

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

}  // namespace

std::vector<size_t> search_verses(const Bible& bible, std::string_view query, size_t limit) {
  const std::vector<std::string> words = query_words(to_lower(query));
  if (words.empty()) return {};
  const std::string phrase = to_lower(trim(query));

  std::vector<size_t> phrase_hits;
  std::vector<size_t> word_hits;
  const std::vector<std::string>& texts = bible.lower_texts();
  for (size_t i = 0; i < texts.size() && phrase_hits.size() < limit; ++i) {
    const std::string_view text = texts[i];
    if (text.find(phrase) != std::string_view::npos) {
      phrase_hits.push_back(i);
    } else if (word_hits.size() < limit &&
               std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                 return text.find(w) != std::string_view::npos;
               })) {
      word_hits.push_back(i);
    }
  }
  phrase_hits.insert(phrase_hits.end(), word_hits.begin(), word_hits.end());
  if (phrase_hits.size() > limit) phrase_hits.resize(limit);
  return phrase_hits;
}

}  // namespace vesperine
