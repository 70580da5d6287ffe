// UTF-8 and Unicode helpers. Every text that enters the model (file contents, device names,
// window titles, FFmpeg output) passes through utf8_lossy first, so the saved file is always
// valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesperine {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 copy: each maximal invalid subsequence becomes U+FFFD (the WHATWG/Unicode rule).
std::string utf8_lossy(std::string_view bytes);

// Decodes one code point at `pos` and advances `pos`; invalid bytes give U+FFFD.
char32_t utf8_next(std::string_view text, size_t& pos);

void utf8_append(std::string& out, char32_t code_point);
std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);

// Number of code points (invalid bytes count as one each).
size_t utf8_length(std::string_view text);

// Full Unicode case mapping (ß -> SS), locale-independent.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// Unicode properties.
bool is_white_space(char32_t c);
bool is_letter(char32_t c);
bool is_digit(char32_t c);
bool is_numeric(char32_t c);
bool is_alphanumeric(char32_t c);

// Removes leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

}  // namespace vesperine
