/*
 * Appends lower-cased text to a caller's buffer, keeping what the buffer already holds. ASCII text
 * is converted byte by byte at unchanged length; other text goes through an ICU case map that is
 * opened once per BulkLowerCaser and reused. to_lower takes over when there is no map or the ICU
 * conversion fails.
 */
#include "bible/lower_case.h"

#include <unicode/ucasemap.h>

#include <cstring>

#include "util/text.h"

namespace vesperine::bible_detail {

bool is_ascii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    // Copying avoids an unaligned read; the mask then tests the top bit of eight bytes at once.
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

BulkLowerCaser::BulkLowerCaser() {
  UErrorCode status = U_ZERO_ERROR;
  map_ = ucasemap_open("", 0, &status);
  if (U_FAILURE(status)) map_ = nullptr;
}

BulkLowerCaser::~BulkLowerCaser() {
  if (map_) ucasemap_close(map_);
}

void BulkLowerCaser::append_lower(std::string& out, std::string_view text) {
  const size_t base = out.size();
  if (is_ascii(text)) {
    out.resize(base + text.size());
    char* dst = out.data() + base;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      dst[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    return;
  }
  if (map_) {
    size_t room = text.size() + 16;
    for (int attempt = 0; attempt < 2; ++attempt) {
      out.resize(base + room);
      UErrorCode status = U_ZERO_ERROR;
      const int32_t n =
          ucasemap_utf8ToLower(map_, out.data() + base, static_cast<int32_t>(room), text.data(),
                               static_cast<int32_t>(text.size()), &status);
      if (U_SUCCESS(status)) {
        out.resize(base + static_cast<size_t>(n));
        return;
      }
      // Dropping the failed attempt lets the retry, or to_lower, append directly behind the old
      // contents.
      out.resize(base);
      if (status != U_BUFFER_OVERFLOW_ERROR) break;
      room = static_cast<size_t>(n) + 1;  // full mapping can make the text longer
    }
  }
  out += to_lower(text);
}

}  // namespace vesperine::bible_detail
