/*
 * Places items by hand along a row and draws the small pieces that go there. A caller measures an
 * item, passes the size to RowLayout::place, which sets the ImGui cursor, and then draws at that
 * cursor. The measured size must match the drawn one, because the row advances by the measured
 * size alone.
 */
#include "ui_outputs/row_layout.h"

#include <algorithm>
#include <string>

#include "app/theme.h"
#include "ui_kit/widgets.h"

namespace vesperine {

RowLayout::RowLayout(Direction direction, float start, float top, float height, float spacing)
    : direction_(direction), start_(start), edge_(start), top_(top), height_(height), spacing_(spacing) {}

// Spacing goes before each item but the first. From 100 with spacing 8, widths 50 and 30 start at
// 100 and 158 left to right, ending at 188; right to left they start at 50 and 12. Right to left,
// the edge moves first because ImGui draws from an item's left side.
void RowLayout::place(ImVec2 size) {
  if (!first_) edge_ += direction_ == Direction::LeftToRight ? spacing_ : -spacing_;
  first_ = false;
  const float y = top_ + (height_ - size.y) * 0.5f;
  if (direction_ == Direction::LeftToRight) {
    ImGui::SetCursorScreenPos(ImVec2(edge_, y));
    edge_ += size.x;
  } else {
    edge_ -= size.x;
    ImGui::SetCursorScreenPos(ImVec2(edge_, y));
  }
}

// Comes on top of the item spacing, and leaves first_ alone, so room ahead of the first item
// brings no spacing with it.
void RowLayout::space(float width) { edge_ += direction_ == Direction::LeftToRight ? width : -width; }

float RowLayout::used() const { return direction_ == Direction::LeftToRight ? edge_ - start_ : start_ - edge_; }

ImVec2 text_size(ui::Family family, float size, std::string_view text) {
  // Measured as drawn: at the size the registry baked nearest to the one asked for.
  ImFont* f = ui::font(family, size);
  return f->CalcTextSizeA(f->FontSize, 1e9f, 0.0f, text.data(), text.data() + text.size());
}

void colored_text(ui::Family family, float size, ImU32 color, std::string_view text) {
  ImGui::PushFont(ui::font(family, size));
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void state_dot(ImU32 color) {
  // Read before Dummy, which reserves the space and moves the cursor on; drawing through the draw
  // list reserves nothing.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(10, 10));
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + 5, p.y + 5), 4.5f, color);
}

void vertical_separator(float height) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(1, height));
  // The half pixel centres the line on its one-pixel column.
  ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x + 0.5f, p.y), ImVec2(p.x + 0.5f, p.y + height), ui::colors::line);
}

// Adds the frame padding on both sides, so a row can reserve the exact size plain_button later
// passes to ImGui::Button.
ImVec2 plain_button_size(std::string_view text, float size, float min_height) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 natural = text_size(ui::Family::Proportional, size, text);
  return ImVec2(natural.x + style.FramePadding.x * 2, std::max(min_height, natural.y + style.FramePadding.y * 2));
}

bool plain_button(ui::Label label, float size, float min_height, bool selected) {
  const std::string imgui_label = label.imgui_label();
  ImGui::PushFont(ui::font(ui::Family::Proportional, size));
  if (selected) {
    ImGui::PushStyleColor(ImGuiCol_Button, ui::colors::gold);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::colors::dark);
  }
  const bool clicked = ImGui::Button(imgui_label.c_str(), plain_button_size(label.text, size, min_height));
  // Has to match the two colours pushed above, or ImGui's style stack is left unbalanced.
  if (selected) ImGui::PopStyleColor(2);
  ImGui::PopFont();
  return clicked;
}

}  // namespace vesperine
