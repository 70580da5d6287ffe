// Going live in the real program as an operator does: finding a button by its colour and
// clicking it until the server says the stream arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "e2e/operator_session.h"

namespace vesperine::test {

// The middle of the pixels within `tolerance` of `rgb` (0xRRGGBB) in each of red, green and
// blue, when there are at least `least` of them; coordinates within `area`.
std::optional<std::pair<int, int>> colour_middle(const Pixels& area, uint32_t rgb, int tolerance, long least);

// Clicks the top bar's GO LIVE (its deep red; FFmpeg is found a while after start) every few
// seconds until `live` holds; false when it did not within timeout_s.
bool click_go_live_until(OperatorSession& session, const std::string& main, const std::function<bool()>& live,
                         double timeout_s);

}  // namespace vesperine::test
