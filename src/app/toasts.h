// Toasts: short messages in cards at the bottom right of the main window that go away by
// themselves; errors last twice as long.
#pragma once

#include <string>
#include <vector>

namespace vesperine {

struct Toast {
  std::string text;
  double expires = 0;  // process-clock time after which it is removed
  bool error = false;
};

inline constexpr double kToastSeconds = 3.5;
inline constexpr double kErrorToastSeconds = 7.0;

void push_toast(std::vector<Toast>& toasts, std::string text, bool error, double now);
// Removes every toast whose expiry time is not after `now`, keeping the order of the rest.
void expire_toasts(std::vector<Toast>& toasts, double now);
// Draws the stack anchored 16 points from the right and 40 from the bottom of the window.
void draw_toasts(const std::vector<Toast>& toasts);

}  // namespace vesperine
