#include "bible/reference.h"

#include <algorithm>

#include "bible/books.h"
#include "util/text.h"

namespace vesperine {

namespace {

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Byte offset where the number part starts: the first ASCII digit after position 0 whose
// preceding character is a letter, a space or a full stop, with a letter somewhere before it.
size_t number_part_start(std::string_view text) {
  bool seen_letter = false;
  char32_t previous = 0;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    const size_t here = pos;
    const char32_t c = utf8_next(text, pos);
    if (!first && is_ascii_digit(c) && seen_letter &&
        (is_letter(previous) || previous == U' ' || previous == U'.')) {
      return here;
    }
    if (is_letter(c)) seen_letter = true;
    previous = c;
    first = false;
  }
  return text.size();
}

const std::array<std::string, kBookCount>& normalized_book_names() {
  static const std::array<std::string, kBookCount> names = [] {
    std::array<std::string, kBookCount> out;
    for (size_t b = 0; b < BOOKS.size(); ++b) out[b] = normalize_book_name(BOOKS[b].name);
    return out;
  }();
  return names;
}

std::optional<uint8_t> match_book(const std::string& key) {
  const auto& names = normalized_book_names();
  // Pass 1: the whole name or an alias; pass 2: a name starting with the key; pass 3: an alias
  // starting with it. The first pass that finds a book decides; the lowest book number wins.
  for (size_t b = 0; b < BOOKS.size(); ++b) {
    if (names[b] == key) return static_cast<uint8_t>(b);
    for (std::string_view alias : BOOKS[b].aliases) {
      if (alias == key) return static_cast<uint8_t>(b);
    }
  }
  for (size_t b = 0; b < BOOKS.size(); ++b) {
    if (names[b].starts_with(key)) return static_cast<uint8_t>(b);
  }
  for (size_t b = 0; b < BOOKS.size(); ++b) {
    for (std::string_view alias : BOOKS[b].aliases) {
      if (alias.starts_with(key)) return static_cast<uint8_t>(b);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string normalize_book_name(std::string_view text) {
  std::string key = to_lower(text);
  std::erase_if(key, [](char c) { return c == ' ' || c == '.'; });
  static constexpr std::pair<std::string_view, std::string_view> kOrdinals[] = {
      {"iii", "3"}, {"ii", "2"}, {"first", "1"}, {"second", "2"}, {"third", "3"}};
  for (const auto& [word, digit] : kOrdinals) {
    if (key.starts_with(word)) return std::string(digit) + key.substr(word.size());
  }
  return key;
}

std::vector<uint16_t> reference_numbers(std::string_view text) {
  std::vector<uint16_t> numbers;
  size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_digit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    // A run too large for 16 bits names no chapter or verse: it is left out and the others
    // keep their order.
    uint32_t value = 0;
    bool fits = true;
    for (; i < text.size() && is_ascii_digit(static_cast<unsigned char>(text[i])); ++i) {
      if (fits) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
      if (value > 0xFFFF) fits = false;
    }
    if (fits) numbers.push_back(static_cast<uint16_t>(value));
  }
  return numbers;
}

std::optional<BibleRef> parse_reference(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  const size_t split = number_part_start(text);
  const std::string key = normalize_book_name(trim(text.substr(0, split)));
  if (key.empty()) return std::nullopt;
  const auto book = match_book(key);
  if (!book) return std::nullopt;

  const std::vector<uint16_t> numbers = reference_numbers(text.substr(split));
  BibleRef ref;
  ref.book = *book;
  if (!numbers.empty()) ref.chapter = numbers[0];
  if (numbers.size() > 1) ref.verse = numbers[1];
  if (numbers.size() > 2 && numbers[2] >= numbers[1]) ref.end = numbers[2];
  return ref;
}

}  // namespace vesperine
