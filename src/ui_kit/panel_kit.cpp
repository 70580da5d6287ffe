/*
 * Measures, places and draws the small pieces that panels are built from. A Card splits the
 * window's draw list in two: content goes to the upper channel while its height is still unknown,
 * then end() draws the frame in the lower one and merges them. WrapRow and align_right place items
 * by widths given before drawing, which small_button_size and row_width can supply. Small buttons
 * and clickable cards also report their rectangles to the item log.
 */
#include "ui_kit/panel_kit.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/theme.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"

namespace vesperine::kit {

using ui::font;
namespace colors = ui::colors;

ImVec2 small_button_size(std::string_view label) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImFont* f = font(Family::Proportional, kSmallButtonText);
  // ImGui hides a label from "##" on, so that part takes no room: "Save##2" is measured as "Save".
  const char* end = ImGui::FindRenderedTextEnd(label.data(), label.data() + label.size());
  const ImVec2 size = f->CalcTextSizeA(kSmallButtonText, 1e9f, 0.0f, label.data(), end);
  return ImVec2(size.x + style.FramePadding.x * 2, std::max(kSmallButtonHeight, size.y + style.FramePadding.y * 2));
}

namespace {
ItemLog* g_item_log = nullptr;  // tests only; UI thread
}  // namespace

void log_items_to(ItemLog* log) { g_item_log = log; }

void log_item(std::string_view label) {
  if (g_item_log) g_item_log->items.push_back({std::string(label), ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
}

bool small_button(ui::Label label) {
  const std::string id = label.imgui_label();
  ImGui::PushFont(font(Family::Proportional, kSmallButtonText));
  const bool clicked = ImGui::Button(id.c_str(), ImVec2(0, kSmallButtonHeight));
  ImGui::PopFont();
  log_item(label.text);
  return clicked;
}

void text(std::string_view value, float size, ImU32 color, Family family) {
  ImGui::PushFont(font(family, size));
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(value.data(), value.data() + value.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void wrapped_text(std::string_view value, float size, ImU32 color, Family family) {
  // Inside a card its own wrap position holds; elsewhere wrap at the window's edge.
  const bool has_wrap = ImGui::GetCurrentWindow()->DC.TextWrapPos >= 0.0f;
  if (!has_wrap) ImGui::PushTextWrapPos(0.0f);
  text(value, size, color, family);
  if (!has_wrap) ImGui::PopTextWrapPos();
}

void wrapped_hint(std::string_view value) { wrapped_text(value, 12.5f, colors::muted); }

CardStyle plain_card(float rounding) { return CardStyle{colors::faint, colors::line, rounding, ImVec2(10, 10)}; }

Card::Card(const CardStyle& style) : style_(style) {
  origin_ = ImGui::GetCursorScreenPos();
  width_ = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  inner_width_ = std::max(1.0f, width_ - 2 * style_.margin.x);
  ImDrawList* list = ImGui::GetWindowDrawList();
  // ImGui does not allow nested splits of one draw list, so a Card must end before another starts
  // in the same window.
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(origin_.x + style_.margin.x, origin_.y + style_.margin.y));
  ImGui::BeginGroup();
  // Wrap positions are relative to the window, unlike origin_, which is in screen coordinates.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner_width_);
  ImGui::PushItemWidth(inner_width_);
}

Card::~Card() {
  if (!ended_) end();
}

Card::Response Card::end(bool clickable, const char* id) {
  Response response;
  // A second call does nothing, so the destructor can close a card left open; a clickable card
  // needs an explicit end() to get its response.
  if (ended_) return response;
  ended_ = true;
  ImGui::PopItemWidth();
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  const float bottom = ImGui::GetItemRectMax().y + style_.margin.y;
  // An empty card is still two margins high.
  const ImVec2 max(origin_.x + width_, std::max(bottom, origin_.y + 2 * style_.margin.y));
  // Back at the start, one item of the full size covers the content: it reserves the frame's room
  // in the layout and, when clickable, takes the press.
  ImGui::SetCursorScreenPos(origin_);
  const ImVec2 size(width_, max.y - origin_.y);
  if (clickable) {
    response.clicked = ImGui::InvisibleButton(id, size);
    log_item(id);
    response.hovered = ImGui::IsItemHovered();
    response.double_clicked = response.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    ui::hand_cursor_on_hover();
  } else {
    ImGui::Dummy(size);
  }
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->ChannelsSetCurrent(0);
  list->AddRectFilled(origin_, max, style_.fill, style_.rounding);
  list->AddRect(origin_, max, style_.stroke, style_.rounding, 0, 1.0f);
  list->ChannelsMerge();
  return response;
}

WrapRow::WrapRow(float right_x) {
  right_ = right_x >= 0 ? right_x : ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
}

void WrapRow::next(float item_width) {
  if (first_) {
    first_ = false;
    return;
  }
  ImGui::SameLine();
  // SameLine has shown where the item would start; NewLine moves on when it would pass the edge.
  // The half point of slack keeps rounding from wrapping an item that just fits.
  if (ImGui::GetCursorScreenPos().x + item_width > right_ + 0.5f) ImGui::NewLine();
}

void align_right(float total_width, float right_x) {
  ImGui::SameLine();
  const float x = ImGui::GetCursorScreenPos().x;
  const float avail = (right_x >= 0 ? right_x : x + ImGui::GetContentRegionAvail().x) - x;
  // With 300 points left and 120 needed, the cursor moves 180 to the right; without enough room
  // the items simply follow on.
  if (avail > total_width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - total_width);
}

float row_width(std::initializer_list<float> widths) {
  float total = 0;
  for (float w : widths) total += w;
  if (widths.size() > 1) total += ImGui::GetStyle().ItemSpacing.x * static_cast<float>(widths.size() - 1);
  return total;
}

}  // namespace vesperine::kit
