/*
 * Paints the small sound widgets by hand on the window's draw list. Each widget notes the cursor
 * position, places an ImGui item there to reserve the space and take clicks if needed, then draws
 * over that rectangle. The length and colour class of a meter come from meter_fill, and only the
 * final colour is chosen here.
 */
#include "ui_sound/sound_widgets.h"

#include <algorithm>
#include <cmath>

#include "app/theme.h"
#include "ui_kit/panel_widgets.h"

namespace vesperine::ui {

namespace {

constexpr float kMeterHeight = 8.0f;
constexpr float kIconSize = 12.0f;
constexpr float kPi = 3.14159265f;

// `at` is the top left of a box half as wide as it is high. At size 12 the left-pointing one has
// its tip at (0, 6) and its upright edge at x = 6.
void triangle(ImDrawList* list, ImVec2 at, float size, bool left, ImU32 color) {
  const float half = size * 0.5f;
  if (left) {
    list->AddTriangleFilled(ImVec2(at.x, at.y + half), ImVec2(at.x + half, at.y), ImVec2(at.x + half, at.y + size),
                            color);
  } else {
    list->AddTriangleFilled(ImVec2(at.x, at.y), ImVec2(at.x + half, at.y + half), ImVec2(at.x, at.y + size), color);
  }
}

void draw_button_icon(ImDrawList* list, ButtonIcon icon, ImVec2 min, float size, ImU32 color) {
  switch (icon) {
    case ButtonIcon::Previous:
      list->AddRectFilled(min, ImVec2(min.x + 2, min.y + size), color);
      triangle(list, ImVec2(min.x + 2, min.y), size, true, color);
      // Starts where the first triangle ends: at size 12 they begin at x offsets 2 and 8.
      triangle(list, ImVec2(min.x + 2 + size * 0.5f, min.y), size, true, color);
      break;
    case ButtonIcon::Next:
      triangle(list, min, size, false, color);
      triangle(list, ImVec2(min.x + size * 0.5f, min.y), size, false, color);
      list->AddRectFilled(ImVec2(min.x + size, min.y), ImVec2(min.x + size + 2, min.y + size), color);
      break;
    case ButtonIcon::Refresh: {
      const ImVec2 centre(min.x + size * 0.5f, min.y + size * 0.5f);
      const float radius = size * 0.42f;
      // Angles run clockwise because y points down. The arc covers 1.8 pi, which leaves a gap of
      // 0.2 pi near the top.
      list->PathArcTo(centre, radius, -0.35f * kPi, 1.45f * kPi, 20);
      list->PathStroke(color, 0, 1.6f);
      // The arrow head sits on the arc's first point, so both must use the same start angle.
      const ImVec2 tip(centre.x + radius * std::cos(-0.35f * kPi), centre.y + radius * std::sin(-0.35f * kPi));
      list->AddTriangleFilled(ImVec2(tip.x - 3.5f, tip.y - 2.5f), ImVec2(tip.x + 2.5f, tip.y - 3.0f),
                              ImVec2(tip.x + 0.5f, tip.y + 3.0f), color);
      break;
    }
  }
}

}  // namespace

ImU32 meter_color(MeterColor color) {
  switch (color) {
    case MeterColor::Red: return colors::live_red;
    case MeterColor::Amber: return colors::gold;
    case MeterColor::Green: return rgb(61, 214, 140);
  }
  // Reached only by a value outside the enumerators.
  return rgb(61, 214, 140);
}

void level_meter(float level, float width) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // A column without room can ask for zero or less, which would turn the rectangle inside out.
  width = std::max(width, 1.0f);
  ImGui::Dummy(ImVec2(width, kMeterHeight));
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(pos, ImVec2(pos.x + width, pos.y + kMeterHeight), rgb(10, 11, 15), 4.0f);
  const MeterFill fill = meter_fill(level);
  if (fill.fraction > 0) {
    list->AddRectFilled(pos, ImVec2(pos.x + width * fill.fraction, pos.y + kMeterHeight), meter_color(fill.color),
                        4.0f);
  }
}

bool icon_button(const char* id, ButtonIcon icon) {
  const float width = icon == ButtonIcon::Refresh ? kIconSize : kIconSize + 2.0f + kIconSize * 0.5f;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 size(width + style.FramePadding.x * 2, kPanelButtonHeight);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // The id is also the button's label, so text in front of a "##" would show under the symbol.
  const bool clicked = ImGui::Button(id, size);
  draw_button_icon(ImGui::GetWindowDrawList(), icon,
                   ImVec2(pos.x + (size.x - width) * 0.5f, pos.y + (size.y - kIconSize) * 0.5f), kIconSize,
                   ImGui::GetColorU32(ImGuiCol_Text));
  return clicked;
}

}  // namespace vesperine::ui
