// Typed passage references ("John 3:16", "Ps 23", "1 Cor 13:4-7") and the book names behind them.
// Pure functions on the UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperine {

struct BibleRef {
  uint8_t book = 0;      // 0-65
  uint16_t chapter = 1;  // 1 when the reference has no number
  std::optional<uint16_t> verse;
  std::optional<uint16_t> end;  // only with a verse, never smaller than it

  friend bool operator==(const BibleRef&, const BibleRef&) = default;
};

// The passage a typed reference names; none when it is empty, names no book, or gives a chapter
// or verse number too large to exist (above 65535).
std::optional<BibleRef> parse_reference(std::string_view text);

// The comparison key of a book name: lower case, no spaces or full stops, a leading ordinal
// ("ii", "second", ...) as a digit.
std::string normalize_book_name(std::string_view text);

// The runs of ASCII digits of a text that fit 16 bits, in order.
std::vector<uint16_t> reference_numbers(std::string_view text);

}  // namespace vesperine
