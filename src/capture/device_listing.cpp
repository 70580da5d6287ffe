/*
 * Parses FFmpeg's AVFoundation device listing into index and name pairs, and turns such pairs into
 * a lookup map or into panel entries. The two conversions treat repeated names differently:
 * unique_name_map drops them, while pairs_to_devices numbers repeated cameras. Screens are told
 * from cameras by name alone, through capture_screen_number. Nothing here keeps state between
 * calls.
 */
#include "capture/device_listing.h"

#include <fmt/format.h>

#include "util/numeric.h"
#include "util/text.h"

namespace vesperine {

std::vector<std::string> avfoundation_listing_args() {
  return {"-hide_banner", "-f", "avfoundation", "-list_devices", "true", "-i", ""};
}

namespace {

// The text after the first "] [" up to the next "] [" or the line end.
std::optional<std::string_view> second_bracket_piece(std::string_view line) {
  constexpr std::string_view sep = "] [";
  // For "[x] [0] Cam" the piece is "0] Cam", which the parser then splits at "] " into index "0"
  // and name "Cam".
  const size_t first = line.find(sep);
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(first + sep.size());
  const size_t next = rest.find(sep);
  if (next != std::string_view::npos) rest = rest.substr(0, next);
  return rest;
}

}  // namespace

std::vector<VideoPair> parse_avfoundation_listing(std::string_view raw) {
  const std::string text = utf8_lossy(raw);
  std::vector<VideoPair> pairs;
  bool in_video = false;
  size_t start = 0;
  // The <= gives a last line without a line feed its turn: end becomes text.size(), then start
  // moves past it and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;

    if (line.find("video devices") != std::string_view::npos) {
      in_video = true;
      continue;
    }
    // Stopping here keeps the audio entries, bracketed in the same way, out of the pairs.
    if (line.find("audio devices") != std::string_view::npos) break;
    if (!in_video) continue;
    const auto piece = second_bracket_piece(line);
    if (!piece) continue;
    const size_t split = piece->find("] ");
    if (split == std::string_view::npos) continue;
    const std::string_view index = trim(piece->substr(0, split));
    const std::string_view name = trim(piece->substr(split + 2));
    if (name.empty()) continue;
    pairs.push_back({std::string(index), std::string(name)});
  }
  return pairs;
}

std::optional<uint64_t> capture_screen_number(std::string_view name) {
  constexpr std::string_view prefix = "Capture screen ";
  if (name.size() <= 14 || !name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = trim(name.substr(prefix.size()));
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  // After one optional plus sign only digits pass: "Capture screen +2" gives 2, while "Capture
  // screen -2" gives nullopt and is treated as a camera.
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return parse_uint64(rest);  // nullopt on overflow
}

std::map<std::string, std::string> unique_name_map(const std::vector<VideoPair>& pairs) {
  std::map<std::string, size_t> counts;
  for (const auto& pair : pairs) ++counts[pair.name];
  std::map<std::string, std::string> map;
  for (const auto& pair : pairs) {
    // With two devices named "Cam" neither gets in, since the name alone can't tell which index is
    // meant.
    if (counts[pair.name] == 1) map.emplace(pair.name, pair.index);
  }
  return map;
}

std::vector<CaptureDevice> pairs_to_devices(const std::vector<VideoPair>& pairs) {
  std::vector<CaptureDevice> screens;
  std::vector<VideoPair> cameras;
  for (const auto& pair : pairs) {
    if (const auto n = capture_screen_number(pair.name)) {
      // n + 1 may pass the 64-bit range only for an absurd listing; wrap like unsigned maths.
      const std::string label = fmt::format("Screen {}", *n + 1);
      screens.push_back({fmt::format("screen:@{}|{}", *n, label), label, true});
    } else {
      cameras.push_back(pair);
    }
  }
  std::map<std::string, size_t> counts;
  // All names are counted before any is numbered, so the first of several equal ones gets a suffix
  // too: "Cam" at indexes 0 and 1 becomes "0|Cam (1)" and "1|Cam (2)".
  for (const auto& camera : cameras) ++counts[camera.name];
  std::map<std::string, size_t> seen;
  std::vector<CaptureDevice> devices;
  for (const auto& camera : cameras) {
    std::string name = camera.name;
    if (counts[name] > 1) name = fmt::format("{} ({})", name, ++seen[camera.name]);
    devices.push_back({fmt::format("{}|{}", camera.index, name), name, false});
  }
  devices.insert(devices.end(), screens.begin(), screens.end());
  return devices;
}

}  // namespace vesperine
