// A framed card around a block of widgets: fill, 1-point border and rounded corners, drawn
// behind the content once its height is known.
#pragma once

#include <imgui.h>

#include <functional>

namespace vesperine {

struct CardStyle {
  ImU32 fill;
  ImU32 border;
  float rounding = 10.0f;
  float margin = 8.0f;
};

// A card `width` wide at the cursor; `body` draws inside, `width - 2 × (margin + 1)` wide.
void card(float width, const CardStyle& style, const std::function<void(float content_width)>& body);

}  // namespace vesperine
