// What the status line says while the ended live stream's destinations are still sent what was
// queued for them.
#pragma once

#include <string>
#include <vector>

namespace vesperine {

// "Sending the last 12 s to YouTube" for the destination with the most still to send (whole
// seconds, rounded up); "Ending the live stream…" once none has any left.
std::string ending_stream_text(const std::vector<float>& sending_last_s, const std::vector<std::string>& names);

}  // namespace vesperine
