// Keys and text as the window system delivers them to an InputQueue: each key's press, the
// character it typed, its release. A line break is a tap of Enter, as in a text box.
#pragma once

#include <GLFW/glfw3.h>

#include <cctype>
#include <string_view>

#include "app/input_queue.h"

namespace vesperine::test {

inline void tap_key(InputQueue& queue, int key, int times = 1) {
  for (int i = 0; i < times; ++i) {
    queue.push_key(key, true);
    queue.push_key(key, false);
  }
}

inline void type_text(InputQueue& queue, std::string_view text) {
  for (const char c : text) {
    if (c == '\n') {
      tap_key(queue, GLFW_KEY_ENTER);
      continue;
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    const int key = lower >= 'a' && lower <= 'z' ? GLFW_KEY_A + (lower - 'a')
                    : c >= '0' && c <= '9'       ? GLFW_KEY_0 + (c - '0')
                    : c == ' '                   ? GLFW_KEY_SPACE
                                                 : GLFW_KEY_PERIOD;
    queue.push_key(key, true);
    queue.push_char(static_cast<unsigned char>(c));
    queue.push_key(key, false);
  }
}

}  // namespace vesperine::test
