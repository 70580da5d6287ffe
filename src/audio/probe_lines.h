// The lines through which the sound probe program hands PortAudio's device list to the program:
// one "device\t<input 0|1>\t<output 0|1>\t<name>" line per device, then "end". A list without
// its "end" line is not a list (the probe stopped half-way).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperine {

struct ProbeLine {
  std::string name;
  bool input = false;
  bool output = false;
};

std::string probe_line(const ProbeLine& device);
inline constexpr std::string_view kProbeEnd = "end\n";
// The devices in order; nullopt when the text has no "end" line.
std::optional<std::vector<ProbeLine>> parse_probe_lines(std::string_view text);

}  // namespace vesperine
