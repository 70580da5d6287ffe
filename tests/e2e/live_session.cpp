/*
 * Turns a screen grab into a click: the matching pixels' average position becomes the pointer
 * target, and the polling loop grabs and searches again until the caller's check holds or time
 * runs out.
 */
#include "e2e/live_session.h"

#include <algorithm>
#include <cstdlib>

#include "util/time.h"

namespace vesperine::test {

std::optional<std::pair<int, int>> colour_middle(const Pixels& area, uint32_t rgb, int tolerance, long least) {
  long sum_x = 0, sum_y = 0, count = 0;
  const auto near = [&](uint32_t pixel, int shift) {
    return std::abs(static_cast<int>((pixel >> shift) & 0xff) - static_cast<int>((rgb >> shift) & 0xff)) <= tolerance;
  };
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const uint32_t pixel = area.rgb[static_cast<size_t>(y) * area.width + x];
      if (near(pixel, 16) && near(pixel, 8) && near(pixel, 0)) {
        sum_x += x;
        sum_y += y;
        ++count;
      }
    }
  }
  // `least` must be 1 or more: with 0, an area without a match would reach the division by a zero
  // count.
  if (count < least) return std::nullopt;
  return std::make_pair(static_cast<int>(sum_x / count), static_cast<int>(sum_y / count));
}

bool click_go_live_until(OperatorSession& session, const std::string& main, const std::function<bool()>& live,
                         double timeout_s) {
  constexpr uint32_t kGoLiveRed = 0xc42e34;
  // Far enough in the past that the first poll may click at once; later clicks wait 3 seconds,
  // giving the last one time to take effect.
  double clicked_at = -1e9;
  return wait_until(
      [&] {
        if (live()) return true;
        if (now_s() - clicked_at < 3.0) return false;
        const auto [width, height] = session.size_of(main);
        // Only the top 90 rows are searched, so similar red lower down cannot pull the average off
        // the button.
        if (const auto button = colour_middle(session.grab(main, 0, 0, width, std::min(height, 90)), kGoLiveRed, 10, 200)) {
          // The pointer then leaves the button, which is lit while it hovers there.
          session.xdotool({"mousemove", "--window", main, std::to_string(button->first), std::to_string(button->second),
                           "click", "1", "mousemove", "--window", main, "5", "400"});
          clicked_at = now_s();
        }
        return false;
      },
      timeout_s);
}

}  // namespace vesperine::test
