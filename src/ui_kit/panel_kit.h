// Layout pieces the library column and the Stream setup window share beyond ui_kit/widgets.h:
// cards (a frame with fill and border around content of any height), rows that wrap, items
// laid out from the right, small buttons and sized, coloured text.
// UI thread only; every call draws into the current ImGui window.
#pragma once

#include <imgui.h>

#include <initializer_list>
#include <string>
#include <vector>
#include <string_view>

#include "app/fonts.h"
#include "ui_kit/widgets.h"

namespace vesperine::kit {

using ui::Family;

inline constexpr float kSmallButtonText = 13.0f;
inline constexpr float kSmallButtonHeight = 26.0f;

// An ordinary button with 13-point text, at least 26 points high.
bool small_button(ui::Label label);
ImVec2 small_button_size(std::string_view text);

// One line of text in a family, size and colour (no wrapping).
void text(std::string_view text, float size, ImU32 color, Family family = Family::Proportional);
// The same, wrapped at the right edge of the current card or window.
void wrapped_text(std::string_view text, float size, ImU32 color, Family family = Family::Proportional);
// hint_label, wrapped.
void wrapped_hint(std::string_view text);

struct CardStyle {
  ImU32 fill;
  ImU32 stroke;
  float rounding = 10.0f;
  ImVec2 margin{10.0f, 10.0f};
};
CardStyle plain_card(float rounding = 10.0f);

// A frame as wide as the space left on the line, as high as what is drawn inside it.
// Content goes between the constructor and end(); inner_width() is the room inside.
class Card {
 public:
  explicit Card(const CardStyle& style);
  ~Card();
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  float inner_width() const { return inner_width_; }
  // Screen x of the inner right edge, for WrapRow and align_right inside the card.
  float right_x() const { return origin_.x + width_ - style_.margin.x; }
  // Closes the card. With `clickable`, the whole card is one button (for cards holding only
  // text): the result tells whether it was clicked in this frame.
  struct Response {
    bool clicked = false;
    bool double_clicked = false;
    bool hovered = false;
  };
  Response end(bool clickable = false, const char* id = "card");

 private:
  CardStyle style_;
  ImVec2 origin_;
  float width_ = 0;
  float inner_width_ = 0;
  bool ended_ = false;
};

// Items in a row that continues on the next line when the next item does not fit.
class WrapRow {
 public:
  // right_x: screen x of the row's right edge; by default the window's content edge.
  explicit WrapRow(float right_x = -1.0f);
  // Call before each item with its width.
  void next(float item_width);

 private:
  float right_;  // screen x of the row's right edge
  bool first_ = true;
};

// Puts the next items at the right end of the current line: call with the total width of the
// items (and the spacing between them) still to be drawn on this line.
void align_right(float total_width, float right_x = -1.0f);

// Where the panels' buttons were drawn, by label, in drawing order: lets a test press one.
struct ItemLog {
  struct Item {
    std::string label;
    ImVec2 min, max;
  };
  std::vector<Item> items;
};
// Installs (or, with null, removes) the log that log_item writes to. UI thread only.
void log_items_to(ItemLog* log);
// Notes the last drawn item under `label` when a log is installed.
void log_item(std::string_view label);

// Width of `count` items of the given widths with the item spacing between them.
float row_width(std::initializer_list<float> widths);

}  // namespace vesperine::kit
