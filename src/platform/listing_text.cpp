/*
 * Decodes first, then blanks control bytes in place; bytes of multi-byte UTF-8 characters are 0x80
 * or above and pass untouched.
 */
#include "platform/listing_text.h"

#include "util/text.h"

namespace vesperine {

std::string clean_listing_text(std::string_view bytes) {
  std::string text = utf8_lossy(bytes);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = ' ';
  }
  return text;
}

}  // namespace vesperine
