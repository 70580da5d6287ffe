/*
 * Reads numbers strictly: the whole text must fit the accepted form, so leading spaces or trailing
 * characters give nothing rather than a partial value. The float reader checks the form by hand
 * first and leaves the conversion to from_chars.
 */
#include "media/key_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "util/numeric.h"

namespace vesperine {

namespace {
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<uint64_t> read_key_unsigned(std::string_view text) {
  // Only one sign is dropped: "+7" reads as 7, while "++7" fails at the digit check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  return parse_uint64(text);
}

std::optional<float> read_key_float(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t mantissa_start = i;
  size_t digits = 0;
  while (i < text.size() && is_ascii_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i, ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && is_ascii_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // The sign is left out because from_chars does not accept a "+"; it is put back at the end.
  const char* first = text.data() + mantissa_start;
  const char* last = text.data() + text.size();
  double wide = 0;
  auto [ptr, ec] = std::from_chars(first, last, wide, std::chars_format::general);
  if (ptr != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too small reads as zero; too large is no usable coordinate.
    const size_t e = text.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && text[e + 1] == '-';
    if (!tiny) return std::nullopt;
    wide = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // A double holds 1e39 but a float does not, so this is refused before the cast.
  if (!(std::fabs(wide) <= std::numeric_limits<float>::max())) return std::nullopt;
  const float value = static_cast<float>(wide);
  return negative ? -value : value;
}

}  // namespace vesperine
