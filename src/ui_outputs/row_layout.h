// Placing items along one row by hand (this ImGui has no right-to-left layouts): each item's
// size is known before it is drawn, so it is put at its place, vertically centred in the row.
#pragma once

#include <imgui.h>

#include <string_view>

#include "app/fonts.h"
#include "ui_kit/widgets.h"

namespace vesperine {

class RowLayout {
 public:
  enum class Direction { LeftToRight, RightToLeft };
  // A row from `start` (its left edge, or its right edge for RightToLeft) at `top`, `height` tall.
  RowLayout(Direction direction, float start, float top, float height, float spacing);

  // Moves the cursor to where the next item of `size` goes (after the item spacing).
  void place(ImVec2 size);
  // Extra room between items.
  void space(float width);
  // The edge reached so far: the right edge of the last item (left to right) or its left edge.
  float edge() const { return edge_; }
  // Width taken from the start to the edge.
  float used() const;
  float top() const { return top_; }
  float height() const { return height_; }

 private:
  Direction direction_;
  float start_;
  float edge_;
  float top_;
  float height_;
  float spacing_;
  bool first_ = true;
};

// Size of a single line of text in a font of the registry.
ImVec2 text_size(ui::Family family, float size, std::string_view text);
// A text in a font and colour at the cursor.
void colored_text(ui::Family family, float size, ImU32 color, std::string_view text);
// A filled circle of radius 4.5 in a 10 × 10 space at the cursor (the state dots).
void state_dot(ImU32 color);
// A thin vertical line at the cursor, `height` tall (the bar's separators).
void vertical_separator(float height);
// A plain button with text of `size` points, at least `min_height` high; drawn selected when asked.
ImVec2 plain_button_size(std::string_view text, float size, float min_height);
bool plain_button(ui::Label label, float size, float min_height, bool selected = false);

}  // namespace vesperine
