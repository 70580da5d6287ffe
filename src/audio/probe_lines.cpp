/*
 * Writes one sound device as a tab-separated line and reads such text back into a list, skipping
 * lines of any other shape and accepting the list only once the end line is met.
 */
#include "audio/probe_lines.h"

#include <algorithm>

namespace vesperine {

std::string probe_line(const ProbeLine& device) {
  std::string name = device.name;
  // A line break inside a name would split the record in two, so it becomes a space.
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return std::string("device\t") + (device.input ? "1" : "0") + "\t" + (device.output ? "1" : "0") + "\t" +
         name + "\n";
}

std::optional<std::vector<ProbeLine>> parse_probe_lines(std::string_view text) {
  std::vector<ProbeLine> devices;
  constexpr std::string_view kDevice = "device\t";
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Even "end" without its line break counts as cut off.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line == kProbeEnd.substr(0, kProbeEnd.size() - 1)) return devices;
    // "device\t1\t0\t" and the name; anything else is not ours (a library's own printing).
    if (!line.starts_with(kDevice) || line.size() < kDevice.size() + 4 || line[kDevice.size() + 1] != '\t' ||
        line[kDevice.size() + 3] != '\t') {
      continue;
    }
    // The prefix is 7 characters, so the flags sit at 7 and 9 and the name, which may be empty,
    // starts at 11.
    ProbeLine device;
    device.input = line[kDevice.size()] == '1';
    device.output = line[kDevice.size() + 2] == '1';
    device.name = std::string(line.substr(kDevice.size() + 4));
    devices.push_back(std::move(device));
  }
  return std::nullopt;
}

}  // namespace vesperine
