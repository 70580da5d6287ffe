#include "media/source_keys.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/numeric.h"
#include "util/text.h"

namespace vesperine {

namespace {

constexpr std::string_view kWindowPrefix = "c:window:@";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// An unsigned decimal number: an optional "+", then digits only, fitting in 64 bits.
std::optional<uint64_t> read_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  return parse_uint64(text);
}

// A plain decimal number: optional sign, digits with an optional point, optional exponent.
// Names such as "nan" or "inf", hex forms and values that overflow are not numbers here.
std::optional<float> read_plain_float(std::string_view text) {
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
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && is_ascii_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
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
  if (!(std::fabs(wide) <= std::numeric_limits<float>::max())) return std::nullopt;
  const float value = static_cast<float>(wide);
  return negative ? -value : value;
}

std::string screen_key_for(uint64_t n) {
  const std::string label = n == std::numeric_limits<uint64_t>::max()
                                ? std::string("18446744073709551616")
                                : std::to_string(n + 1);
  return "c:screen:@" + std::to_string(n) + "|Screen " + label;
}

}  // namespace

std::string video_source_key(std::string_view path, uint8_t loop, uint8_t sound) {
  std::string key = "v:";
  key += std::to_string(loop);
  key += std::to_string(sound);
  key += ':';
  key += path;
  return key;
}

bool is_screen_key(std::string_view key) {
  return key.size() >= 9 && (key.starts_with("c:screen:") || key.starts_with("c:window:"));
}

std::optional<WindowCrop> normalize_source_key(std::string_view key) {
  if (key.size() < kWindowPrefix.size() || !key.starts_with(kWindowPrefix)) return std::nullopt;
  std::string_view spec = key.substr(kWindowPrefix.size());
  if (const size_t bar = spec.find('|'); bar != std::string_view::npos) spec = spec.substr(0, bar);

  std::string_view first = spec;
  std::string_view rest;
  bool has_rest = false;
  if (const size_t comma = spec.find(','); comma != std::string_view::npos) {
    first = spec.substr(0, comma);
    rest = spec.substr(comma + 1);
    has_rest = true;
  }
  const std::optional<uint64_t> n = read_unsigned(trim(first));
  if (!n) return std::nullopt;

  float numbers[6] = {};
  size_t count = 0;
  if (has_rest) {
    size_t start = 0;
    while (count < 6) {
      const size_t comma = rest.find(',', start);
      const std::string_view piece =
          rest.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                             : comma - start);
      if (const auto value = read_plain_float(trim(piece))) numbers[count++] = *value;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  if (count < 6) return std::nullopt;
  return WindowCrop{screen_key_for(*n), numbers[0], numbers[1], numbers[2],
                    numbers[3],         numbers[4], numbers[5]};
}

std::string normalized_key(std::string_view key) {
  if (auto crop = normalize_source_key(key)) return std::move(crop->screen_key);
  return std::string(key);
}

VideoKeyParts parse_video_key(std::string_view key) {
  VideoKeyParts parts;
  parts.loop = key.size() > 2 && key[2] == '1';
  parts.sound = key.size() > 3 && key[3] == '1';
  // Byte 5 must start a character: a UTF-8 continuation byte there gives no path.
  if (key.size() >= 6 && (static_cast<unsigned char>(key[5]) & 0xC0) != 0x80) {
    parts.path = std::string(key.substr(5));
  }
  return parts;
}

std::string sound_channel_key(std::string_view video_key) {
  return "media:" + std::string(video_key);
}

}  // namespace vesperine
