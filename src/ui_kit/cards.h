// The right column's collapsible cards: one open card per tab, the card header with its arrow,
// status dot, title, summary and right-hand control, and the HIDE/SHOW pill of the on-air
// graphics. UI thread only.
#pragma once

#include <imgui.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_types.h"

namespace vesperine {

using OpenCards = std::map<RightTab, std::string>;

// The same title closes the tab's open card; another title (or none open) opens this one.
void toggle_open_card(OpenCards& open_cards, RightTab tab, std::string_view title);
bool card_is_open(const OpenCards& open_cards, RightTab tab, std::string_view title);

// What a card header shows at its right end: a drawing step with its width, placed at the
// row's right end level with the title line.
struct RightControl {
  float width = 0;
  std::function<void()> draw;  // empty: nothing
};
RightControl no_header_control();
// The HIDE/SHOW pill of an on-air item; `clicked` receives this frame's click.
RightControl graphic_show_control(bool visible, bool& clicked);

// Status dot colours of the graphics cards: on air or hidden, and on but waiting for room.
ImU32 show_dot_color(bool visible);
ImU32 waiting_dot_color();

// Width of the clickable title area in a row `available` wide: 96 points stay for the
// control unless the column is very narrow, and the title keeps at least 80.
float card_title_width(float available);

// One card header; true when the title area (not the control) was clicked with the primary
// button this frame.
bool card_header(bool open, std::string_view title, std::optional<ImU32> dot, std::string_view summary,
                 const RightControl& control);

// "HIDE" on green while visible, "SHOW" on grey while hidden; true when clicked.
bool hide_show_pill(bool visible);
float hide_show_pill_width(bool visible);

// Draws the cards of one tab, each in a card frame, 6 points apart. `card(title_clicked)` is
// called once per card; afterwards the last clicked title toggles that card (seen next frame).
class CardStack {
 public:
  CardStack(OpenCards& open_cards, RightTab tab) : open_cards_(open_cards), tab_(tab) {}
  // Draws one card: `body(open)` draws the header through card_header and, when open, the
  // controls; it returns whether its header was clicked.
  void card(std::string_view title, const std::function<bool(bool open)>& body);
  // Applies the click of this frame; call after the last card.
  void finish();

 private:
  OpenCards& open_cards_;
  RightTab tab_;
  bool first_ = true;
  std::optional<std::string> clicked_;
};

}  // namespace vesperine
