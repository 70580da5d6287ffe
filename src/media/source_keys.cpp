/*
 * Builds and takes apart the text keys that name capture and video sources. A window key carries a
 * screen number and six crop numbers, and normalize_source_key turns it into the key of that
 * screen plus the crop, so that a window can share its screen's capture. video_source_key and
 * parse_video_key must agree on fixed positions: the loop digit at 2, the sound digit at 3, the
 * path from 5.
 */
#include "media/source_keys.h"

#include <limits>

#include "media/key_numbers.h"
#include "util/text.h"

namespace vesperine {

namespace {

constexpr std::string_view kWindowPrefix = "c:window:@";

std::string screen_key_for(uint64_t n) {
  // n + 1 would wrap to 0 at the largest value, so that label is written out. Normally 0 gives
  // "c:screen:@0|Screen 1".
  const std::string label = n == std::numeric_limits<uint64_t>::max()
                                ? std::string("18446744073709551616")
                                : std::to_string(n + 1);
  return "c:screen:@" + std::to_string(n) + "|Screen " + label;
}

}  // namespace

// Both flags must be single digits, or the path moves away from position 5. Loop 1 and sound 0
// with "/a.mp4" give "v:10:/a.mp4".
std::string video_source_key(std::string_view path, uint8_t loop, uint8_t sound) {
  std::string key = "v:";
  key += std::to_string(loop);
  key += std::to_string(sound);
  key += ':';
  key += path;
  return key;
}

// True for window keys too, since they are cut from a screen.
bool is_screen_key(std::string_view key) {
  return key.size() >= 9 && (key.starts_with("c:screen:") || key.starts_with("c:window:"));
}

std::optional<WindowCrop> normalize_source_key(std::string_view key) {
  if (key.size() < kWindowPrefix.size() || !key.starts_with(kWindowPrefix)) return std::nullopt;
  std::string_view spec = key.substr(kWindowPrefix.size());
  // The label goes first, so commas in a window title are not taken for separators.
  if (const size_t bar = spec.find('|'); bar != std::string_view::npos) spec = spec.substr(0, bar);

  std::string_view first = spec;
  std::string_view rest;
  bool has_rest = false;
  if (const size_t comma = spec.find(','); comma != std::string_view::npos) {
    first = spec.substr(0, comma);
    rest = spec.substr(comma + 1);
    has_rest = true;
  }
  const std::optional<uint64_t> n = read_key_unsigned(trim(first));
  if (!n) return std::nullopt;

  float numbers[6] = {};
  size_t count = 0;
  if (has_rest) {
    size_t start = 0;
    while (count < 6) {
      const size_t comma = rest.find(',', start);
      const std::string_view piece = rest.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      // An unreadable piece is skipped without being counted: "1,x,2,3,4,5,6" still yields six
      // numbers. Pieces after the sixth are ignored.
      if (const auto value = read_key_float(trim(piece))) numbers[count++] = *value;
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
  // Only the character '1' switches a flag on; a key too short to hold the digit leaves it off.
  parts.loop = key.size() > 2 && key[2] == '1';
  parts.sound = key.size() > 3 && key[3] == '1';
  // Byte 5 must start a character: a UTF-8 continuation byte there gives no path.
  if (key.size() >= 6 && (static_cast<unsigned char>(key[5]) & 0xC0) != 0x80) {
    parts.path = std::string(key.substr(5));
  }
  return parts;
}

std::string sound_channel_key(std::string_view video_key) {
  // The whole key goes in, digits included, so one file with different loop or sound digits gets
  // separate channels.
  return "media:" + std::string(video_key);
}

}  // namespace vesperine
