// What the window says while Vesperine quits, as plain functions of their inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesperine {

// What the quit still waits for, most telling first.
enum class QuitWait : uint8_t { StreamEnd, GivenUp, RecordingSaved, Other };

// The quit dialog's heading: "Vesperine quits once the end of the stream is sent", "Quitting
// now", "Vesperine quits once the recording is saved", "Quitting…".
const char* quit_heading(QuitWait wait);

// What "Quit now" gave up, one line per destination that still had part of the end to get:
// "Quit without sending the last 12 s to YouTube" (whole seconds, rounded up). When none had
// half a second left, one line names those not given up before: "YouTube may have missed the
// very end of the stream". `failed` holds the destination numbers already given up.
std::vector<std::string> given_up_lines(const std::vector<float>& sending_last_s,
                                        const std::vector<std::string>& names,
                                        const std::vector<uint32_t>& failed);

}  // namespace vesperine
