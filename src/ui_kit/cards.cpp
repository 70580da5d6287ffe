/*
 * Draws collapsible cards and keeps at most one open per tab. The open title is stored per tab in
 * OpenCards, and a tab without an entry has every card closed. CardStack::card looks up that state
 * and hands it to the card's body, which draws the header through card_header and returns its
 * click. The stack remembers the clicked title, and finish applies it after the cards are drawn,
 * so the open state does not change halfway through a frame.
 */
#include "ui_kit/cards.h"

#include <imgui_internal.h>

#include <algorithm>

#include "app/fonts.h"
#include "app/theme.h"
#include "ui_kit/panel_widgets.h"

namespace vesperine {

namespace {

constexpr float kArrowSize = 13.0f;
constexpr float kTitleSize = 16.0f;
constexpr float kSummarySize = 12.0f;
// The dot's diameter is 9, which leaves half a point free on each side of its box.
constexpr float kDotBox = 10.0f;
constexpr float kDotRadius = 4.5f;
constexpr float kControlRoom = 96.0f;
constexpr float kMinTitleWidth = 80.0f;
constexpr float kPillTextSize = 12.5f;
const ImVec2 kPillMin(64, 26);

// The arrow, the optional dot and the title on one line, each centred on the line.
void card_title(bool open, std::string_view title, std::optional<ImU32> dot) {
  ImFont* arrow_font = ui::font(ui::Family::Proportional, kArrowSize);
  ImFont* title_font = ui::font(ui::Family::Heading, kTitleSize);
  const std::string_view arrow = open ? "\u25BE" : "\u25B8";
  // The huge width limit and the wrap width of 0 keep the text on one line. The end pointer is
  // passed because a string_view need not end in a null character.
  const ImVec2 arrow_size = arrow_font->CalcTextSizeA(kArrowSize, 1e9f, 0, arrow.data(), arrow.data() + arrow.size());
  const ImVec2 title_size =
      title_font->CalcTextSizeA(kTitleSize, 1e9f, 0, title.data(), title.data() + title.size());
  const float line = std::max({arrow_size.y, title_size.y, kDotBox});
  const float gap = ImGui::GetStyle().ItemSpacing.x * 0.75f;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImDrawList* list = ImGui::GetWindowDrawList();
  float x = pos.x;
  list->AddText(arrow_font, kArrowSize, ImVec2(x, pos.y + (line - arrow_size.y) * 0.5f), ui::colors::muted,
                arrow.data(), arrow.data() + arrow.size());
  x += arrow_size.x + gap;
  if (dot) {
    list->AddCircleFilled(ImVec2(x + kDotBox * 0.5f, pos.y + line * 0.5f), kDotRadius, *dot, 16);
    x += kDotBox + gap;
  }
  list->AddText(title_font, kTitleSize, ImVec2(x, pos.y + (line - title_size.y) * 0.5f),
                ImGui::GetColorU32(ImGuiCol_Text), title.data(), title.data() + title.size());
  x += title_size.x;
  const ImRect bb(pos, ImVec2(x, pos.y + line));
  // Text painted through the draw list takes up no layout space. ItemSize moves the cursor past
  // the line, and ItemAdd with ID 0 registers the area without making it clickable.
  ImGui::ItemSize(bb);
  ImGui::ItemAdd(bb, 0);
}

}  // namespace

// With "Text" open, "Text" again erases the entry, while "Effects" overwrites it and so closes
// "Text" in the same step.
void toggle_open_card(OpenCards& open_cards, RightTab tab, std::string_view title) {
  const auto it = open_cards.find(tab);
  if (it != open_cards.end() && it->second == title) {
    open_cards.erase(it);
  } else {
    open_cards[tab] = std::string(title);
  }
}

bool card_is_open(const OpenCards& open_cards, RightTab tab, std::string_view title) {
  const auto it = open_cards.find(tab);
  return it != open_cards.end() && it->second == title;
}

RightControl no_header_control() { return {}; }

// The lambda keeps a reference to clicked, so that variable must outlive the control. It is only
// ever set to true; the caller has to start it at false.
RightControl graphic_show_control(bool visible, bool& clicked) {
  return {hide_show_pill_width(visible), [visible, &clicked] {
            if (hide_show_pill(visible)) clicked = true;
          }};
}

ImU32 show_dot_color(bool visible) { return visible ? ui::rgb(61, 214, 140) : ui::rgb(70, 74, 88); }

ImU32 waiting_dot_color() { return ui::rgb(240, 168, 60); }

// A width of 300 gives 204. A width of 150 gives the minimum of 80 instead of 54; below 176 the
// title area therefore reaches into the room meant for the control.
float card_title_width(float available) { return std::max(available - kControlRoom, kMinTitleWidth); }

bool card_header(bool open, std::string_view title, std::optional<ImU32> dot, std::string_view summary,
                 const RightControl& control) {
  ImGui::PushID("card_header");
  const float available = ImGui::GetContentRegionAvail().x;
  const float title_width = card_title_width(available);
  const ImVec2 row = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  // The control comes first so that it keeps the pointer where a very narrow column makes it
  // overlap the title area.
  if (control.draw) {
    // Right-aligns the control: with 300 available and a width of 64 it starts 236 in. The cursor
    // then returns to the row start so that the title shares the line.
    ImGui::SetCursorScreenPos(ImVec2(row.x + available - control.width, row.y));
    control.draw();
    ui::record_item("control:", title);
    ImGui::SetCursorScreenPos(row);
  }
  ImGui::BeginGroup();
  card_title(open, title, dot);
  bool cut = false;
  // Only a closed card shows its summary. When it had to be shortened, the tooltip below repeats
  // it in full.
  if (!open && !summary.empty()) {
    cut = ui::ellipsis_label(summary, title_width, ui::Family::Proportional, kSummarySize, ui::colors::muted);
  }
  ImGui::EndGroup();
  const ImVec2 area_min = ImGui::GetItemRectMin();
  const ImVec2 area_max = ImGui::GetItemRectMax();
  // Goes back to the top of the finished group so that the button covers both title and summary.
  // InvisibleButton does not accept a zero size, hence the minimum height of 1.
  ImGui::SetCursorScreenPos(area_min);
  const bool clicked = ImGui::InvisibleButton("##title", ImVec2(title_width, std::max(area_max.y - area_min.y, 1.0f)));
  ui::record_item("title:", title);
  ui::hand_cursor_on_hover();
  if (ImGui::IsItemHovered()) {
    const std::string_view hint = open ? "Click to close" : "Click to open";
    ImGui::BeginTooltip();
    if (cut) {
      ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
      ImGui::TextUnformatted(summary.data(), summary.data() + summary.size());
      ImGui::PopTextWrapPos();
    }
    ImGui::TextUnformatted(hint.data(), hint.data() + hint.size());
    ImGui::EndTooltip();
  }
  ImGui::EndGroup();
  ImGui::PopID();
  return clicked;
}

// Must use the same label, font, size and minimum as hide_show_pill, because card_header places
// the pill by this width.
float hide_show_pill_width(bool visible) {
  return ui::fill_button_size(visible ? "HIDE" : "SHOW", ui::Family::Bold, kPillTextSize, kPillMin).x;
}

bool hide_show_pill(bool visible) {
  if (visible) {
    // Both states share the ID "##pill", so the button keeps its identity when the label changes.
    // The ID scopes of the card and its header keep it apart from other cards' pills.
    return ui::fill_button("##pill", "HIDE", ui::Family::Bold, kPillTextSize, ui::rgb(61, 214, 140),
                           ui::colors::dark, kPillMin, 6.0f);
  }
  return ui::fill_button("##pill", "SHOW", ui::Family::Bold, kPillTextSize, ui::rgb(46, 51, 66), ui::colors::light,
                         kPillMin, 6.0f);
}

// The title is both the ImGui ID and the key of the open state, so titles must be unique within a
// tab: two equal ones would open together and share their widget IDs.
void CardStack::card(std::string_view title, const std::function<bool(bool open)>& body) {
  if (!first_) ui::vspace(6.0f);
  first_ = false;
  const std::string id(title);
  ImGui::PushID(id.c_str());
  bool clicked = false;
  {
    // The inner scope destroys the box, and so ends the card frame, before the ID is popped.
    ui::Box box(ui::card_box_style());
    clicked = body(card_is_open(open_cards_, tab_, title));
  }
  ImGui::PopID();
  if (clicked) clicked_ = id;
}

// Clearing the stored click makes a second call without new cards do nothing, where it would
// otherwise toggle the card back.
void CardStack::finish() {
  if (clicked_) toggle_open_card(open_cards_, tab_, *clicked_);
  clicked_.reset();
}

}  // namespace vesperine
