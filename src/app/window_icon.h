// The program's icon for the window system (task bar, window switcher, title bars), drawn with
// the outputs' own renderer in the outputs' colours: a gold "V" on the default gradient.
#pragma once

#include <cstdint>
#include <vector>

namespace vesperine {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom; corners outside the rounded square are clear
};

// The icon at the sizes window systems ask for, largest (256) first.
std::vector<IconImage> draw_window_icons();

}  // namespace vesperine
