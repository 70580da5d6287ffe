// What the operator reads while the ended live stream's destinations are still sent what was
// queued for them, and of a destination given up before its server confirmed the end.
#pragma once

#include <string>
#include <vector>

#include "stream/encoder.h"

namespace vesperine {

// "Sending the last 12 s to YouTube" for the destination with the most still to send (whole
// seconds, rounded up); "Ending the live stream…" once none has any left.
std::string ending_stream_text(const std::vector<float>& sending_last_s, const std::vector<std::string>& names);

// The warning for a destination given up after the end: what its server had not confirmed
// getting, which the system may still have delivered, so a possible loss and not a certain one.
// "YouTube may have missed up to the last 12 s of the stream: …" (whole seconds, rounded up).
std::string missed_end_text(const MissedEnd& missed);

}  // namespace vesperine
