// The number rule shared by the built-in texts and verse-per-line files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesperine::bible_detail {

// A run of ASCII digits with an optional leading "+", at most `max`; anything else is none.
inline std::optional<uint32_t> parse_unsigned_field(std::string_view text, uint32_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

}  // namespace vesperine::bible_detail
