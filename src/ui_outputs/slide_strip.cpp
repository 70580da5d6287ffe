/*
 * Lays the slides out as a grid of cards and reports which one was clicked. strip_geometry turns
 * the available width into columns and a card width, and slide_card then makes an invisible button
 * for each slide and paints the card over it through the draw list. Those paint calls add no ImGui
 * items, so the button stays the last item for the hover test and for scrolling.
 */
#include "ui_outputs/slide_strip.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/fonts.h"
#include "app/theme.h"
#include "ui_kit/panel_widgets.h"
#include "ui_outputs/central_texts.h"
#include "ui_outputs/strip_geometry.h"

namespace vesperine {

namespace {

constexpr ImU32 kLiveFill = ui::rgb(58, 46, 26);
constexpr ImU32 kHoverFill = ui::rgb(46, 51, 66);
constexpr ImU32 kFill = ui::rgb(33, 37, 48);
constexpr ImU32 kAmber = ui::rgb(224, 178, 82);
constexpr ImU32 kSelectedBorder = ui::rgb(120, 96, 48);
constexpr ImU32 kBorder = ui::rgb(52, 57, 72);
constexpr ImU32 kBodyText = ui::rgb(232, 233, 238);

void draw_text(ImDrawList* list, ui::Family family, float size, ImVec2 pos, ImU32 color, const std::string& text) {
  ImFont* f = ui::font(family, size);
  list->AddText(f, f->FontSize, pos, color, text.data(), text.data() + text.size());
}

// Long text keeps to the card: as many whole lines as fit, the last ending in "…" when text is
// left out, so no line is cut through. Laid out only for cards in view: a long passage has
// many.
void card_body(ImDrawList* list, const std::string& body, ImVec2 body_min, ImVec2 body_max) {
  ImFont* f = ui::font(ui::Family::Proportional, 13);
  // Rounds down to whole lines: 60 px at a font size of 13 gives 4. The clamp keeps a negative
  // height from being converted to an unsigned count.
  const auto lines_that_fit = static_cast<size_t>(std::max(0.0f, (body_max.y - body_min.y) / f->FontSize));
  const std::vector<std::string> lines =
      ui::wrap_to_lines(body, body_max.x - body_min.x, lines_that_fit, ui::width_in(ui::Family::Proportional, 13));
  // Passing true intersects with the current clip rectangle, so text of a card partly scrolled out
  // stays inside the scroll area.
  list->PushClipRect(body_min, body_max, true);
  for (size_t i = 0; i < lines.size(); ++i) {
    list->AddText(f, f->FontSize, ImVec2(body_min.x, body_min.y + f->FontSize * static_cast<float>(i)), kBodyText,
                  lines[i].data(), lines[i].data() + lines[i].size());
  }
  list->PopClipRect();
}

// One card; true when clicked.
bool slide_card(const Slide& slide, size_t index, float width, bool live, bool selected, bool& scroll_to_selected) {
  // Every card's button is labelled "card"; the index keeps their ImGui ids apart.
  ImGui::PushID(static_cast<int>(index));
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + width, min.y + kCardHeight);
  // ImGui asserts on a zero-sized invisible button, hence at least 1 px of width.
  const bool clicked = ImGui::InvisibleButton("card", ImVec2(std::max(width, 1.0f), kCardHeight));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();

  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, live ? kLiveFill : (hovered ? kHoverFill : kFill), 8.0f);
  const float thickness = live ? 2.0f : 1.0f;
  // A stroke is centred on its path, so insetting by half the thickness (1 px for a live card, 0.5
  // px otherwise) keeps the border within the card. Live takes precedence over selected in its
  // colour.
  const float in = thickness * 0.5f;
  list->AddRect(ImVec2(min.x + in, min.y + in), ImVec2(max.x - in, max.y - in),
                live ? kAmber : (selected ? kSelectedBorder : kBorder), 8.0f, 0, thickness);

  draw_text(list, ui::Family::Semi, 11.5f, ImVec2(min.x + 10, min.y + 8), live ? kAmber : ui::colors::muted,
            slide_card_corner(slide, index));
  if (live) {
    ImFont* bold = ui::font(ui::Family::Bold, 11);
    const float w = bold->CalcTextSizeA(bold->FontSize, 1e9f, 0.0f, "LIVE").x;
    draw_text(list, ui::Family::Bold, 11, ImVec2(max.x - 10 - w, min.y + 8), kAmber, "LIVE");
  }
  const ImVec2 body_min(min.x + 10, min.y + 28), body_max(max.x - 10, max.y - 8);
  if (ImGui::IsRectVisible(body_min, body_max)) card_body(list, slide_card_body(slide), body_min, body_max);

  if (selected && scroll_to_selected) {
    // Scrolls to the last item, so it must run before the next card's button is made. The flag is
    // cleared only here: with no selected card it stays set for a later frame.
    ImGui::SetScrollHereY(0.5f);
    scroll_to_selected = false;
  }
  return clicked;
}

}  // namespace

std::optional<size_t> slide_strip(const std::vector<Slide>& slides, std::optional<size_t> live,
                                  std::optional<size_t> selected, bool& scroll_to_selected) {
  const StripGeometry grid = strip_geometry(ImGui::GetContentRegionAvail().x);
  std::optional<size_t> clicked;
  // Both SameLine and the step to the next row read this spacing, so it stays pushed for the whole
  // loop.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kCardGap, 2.0f));
  for (size_t k = 0; k < slides.size(); ++k) {
    // The first card of a row skips SameLine and so starts a new line: with 3 columns, cards 0, 3
    // and 6. The column count must be at least 1.
    if (k % grid.columns != 0) ImGui::SameLine();
    // An empty optional equals no index, so without a live or selected slide no card is marked.
    // The loop goes on after a click, so the remaining cards are still drawn in that frame.
    if (slide_card(slides[k], k, grid.card_width, live == k, selected == k, scroll_to_selected)) clicked = k;
  }
  ImGui::PopStyleVar();
  return clicked;
}

}  // namespace vesperine
