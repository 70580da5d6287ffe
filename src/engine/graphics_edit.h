// What the on-air graphics panel sends when the operator changed anything.
#pragma once

#include <optional>
#include <string>

#include "model/graphics.h"

namespace vesperine {

struct GraphicsEdit {
  LowerThird lower_third;
  TitleCard title;
  Caption caption;  // only auto_clear, place and large are taken
  Ticker ticker;
  LogoBug logo;
  std::optional<std::string> new_line;  // a caption line to add
  bool toggle_lower_third = false;
  bool toggle_title = false;
  bool toggle_caption = false;
  bool toggle_ticker = false;
  bool toggle_logo = false;
  bool clear_captions = false;
};

}  // namespace vesperine
