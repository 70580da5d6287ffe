/*
 * Checks, decodes, repairs and encodes UTF-8, and builds case mapping, character classes and
 * trimming on that. Decoding rests on `valid_sequence_length`; `utf8_next` turns its answer into a
 * code point and a step forward, and the loops over text advance through it. Case mapping repairs
 * the text first, then goes through UTF-16, the form ICU's mapping functions take. No state is
 * kept between calls.
 */
#include "util/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace vesperine {

namespace {

// Returns the length of a valid sequence starting at text[pos], or 0 when it is invalid.
// On invalid input `bad_len` gets the length of the maximal subpart to replace (>= 1).
size_t valid_sequence_length(std::string_view text, size_t pos, size_t& bad_len, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // `pos` must be below `text.size()`; callers check this before each call.
  const unsigned char b0 = byte(pos);
  bad_len = 1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF, so neither is
  // accepted as a first byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // Some first bytes narrow the range of the second: after E0 or F0 a lower one would be an
    // overlong form, after ED a higher one would be a surrogate, and after F4 a higher one would
    // pass U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t i = 1; i <= need; ++i) {
    // Text cut off mid-sequence: `bad_len` already covers the bytes that fitted, so they are
    // replaced as one.
    if (pos + i >= text.size()) return 0;
    const unsigned char b = byte(pos + i);
    const unsigned char l = (i == 1) ? lo : 0x80;
    const unsigned char h = (i == 1) ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 << 6 | 0x29 gives U+00E9.
    // For E2 82 41, `bad_len` is 2 when 41 fails, so 41 is decoded afresh.
    cp = (cp << 6) | (b & 0x3F);
    bad_len = i + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t bad = 0;
    char32_t cp = 0;
    const size_t n = valid_sequence_length(bytes, pos, bad, cp);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

char32_t utf8_next(std::string_view text, size_t& pos) {
  size_t bad = 0;
  char32_t cp = 0;
  const size_t n = valid_sequence_length(text, pos, bad, cp);
  if (n == 0) {
    // `bad` is at least 1, so loops built on this function always end.
    pos += bad;
    return kReplacementChar;
  }
  pos += n;
  return cp;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // U+FFFD takes three bytes and may stand for a single bad one, so the result can outgrow its
  // input.
  out.reserve(bytes.size() + 8);
  size_t pos = 0;
  while (pos < bytes.size()) utf8_append(out, utf8_next(bytes, pos));
  return out;
}

void utf8_append(std::string& out, char32_t cp) {
  // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output valid.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  // Each code point uses up at least one byte, so this is always enough room.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) out.push_back(utf8_next(text, pos));
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) utf8_append(out, c);
  return out;
}

size_t utf8_length(std::string_view text) {
  size_t pos = 0, count = 0;
  while (pos < text.size()) {
    utf8_next(text, pos);
    ++count;
  }
  return count;
}

namespace {

using CaseMapFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Each conversion runs twice, first with no buffer to learn the length, then for real. If a real
// conversion fails, the repaired text comes back with its case unchanged.
std::string map_case(std::string_view text, CaseMapFn fn) {
  const std::string valid = utf8_lossy(text);
  UErrorCode status = U_ZERO_ERROR;
  int32_t utf16_len = 0;
  u_strFromUTF8(nullptr, 0, &utf16_len, valid.data(), static_cast<int32_t>(valid.size()), &status);
  // The sizing call reports a buffer overflow by design. ICU functions do nothing when handed a
  // failed status, so it must be reset before the next call.
  status = U_ZERO_ERROR;
  std::vector<UChar> utf16(static_cast<size_t>(utf16_len) + 1);
  u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_len, valid.data(),
                static_cast<int32_t>(valid.size()), &status);
  if (U_FAILURE(status)) return valid;
  // Full case mapping can grow the text (ß -> SS); ask for the size first.
  status = U_ZERO_ERROR;
  const int32_t mapped_len = fn(nullptr, 0, utf16.data(), utf16_len, "", &status);
  std::vector<UChar> mapped(static_cast<size_t>(mapped_len) + 1);
  status = U_ZERO_ERROR;
  fn(mapped.data(), static_cast<int32_t>(mapped.size()), utf16.data(), utf16_len, "", &status);
  if (U_FAILURE(status)) return valid;
  int32_t out_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &out_len, mapped.data(), mapped_len, &status);
  // Sized without room for a terminator; ICU reports that as a warning, which U_FAILURE doesn't
  // count.
  std::string out(static_cast<size_t>(out_len), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), out_len, &out_len, mapped.data(), mapped_len, &status);
  if (U_FAILURE(status)) return valid;
  return out;
}

}  // namespace

std::string to_upper(std::string_view text) { return map_case(text, u_strToUpper); }
std::string to_lower(std::string_view text) { return map_case(text, u_strToLower); }

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }
// Alphabetic is the Unicode property (letters, letter numbers, combining vowel signs), not
// only the letter categories; numeric takes every number category (digits, Ⅻ, ½).
bool is_letter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
// Decimal digits only, so ½ is numeric but not a digit.
bool is_digit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }
bool is_numeric(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}
bool is_alphanumeric(char32_t c) { return is_letter(c) || is_numeric(c); }

// The result is a view into `text` and lives no longer than its bytes.
std::string_view trim(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    if (!is_white_space(utf8_next(text, next))) break;
    start = next;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back to the start of the last code point.
    size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    size_t probe = back;
    // A character that doesn't end exactly at `end` means stray bytes follow it. In "a", space,
    // 0x80, the step back lands on the space, but decoding stops one byte short, so nothing is
    // cut.
    if (!is_white_space(utf8_next(text, probe)) || probe != end) break;
    end = back;
  }
  return text.substr(start, end - start);
}

}  // namespace vesperine
