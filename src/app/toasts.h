// Toasts: short messages in cards at the bottom right of the main window that go away by
// themselves; errors last twice as long.
#pragma once

#include <functional>
#include <string>
#include <string_view>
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
// The text in lines of at most `max_width` (as `width_of` measures), joined by line feeds: it
// breaks at spaces, and a word wider than a line (a file's name or path) after its own
// separators - _ . / (a name keeps its extension), never inside a word. A piece without a separator that is still too wide
// keeps a line of its own. Line feeds in the text are kept.
std::string wrap_toast_text(std::string_view text, float max_width,
                            const std::function<float(std::string_view)>& width_of);
// Draws the stack anchored 16 points from the right and 40 from the bottom of the window.
void draw_toasts(const std::vector<Toast>& toasts);

}  // namespace vesperine
