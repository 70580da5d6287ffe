#include "ui_kit/widgets.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/fonts.h"
#include "app/input_queue.h"
#include "app/theme.h"
#include "util/text.h"

namespace vesperine::ui {

namespace {

constexpr float kActionFontSize = 14.5f;
constexpr float kChipFontSize = 12.5f;
constexpr float kChipMinHeight = 24.0f;

ImVec2 text_size(ImFont* f, float size, std::string_view text) {
  return f->CalcTextSizeA(size, 1e9f, 0.0f, text.data(), text.data() + text.size());
}

float icon_width(const IconLabel& label, float size) { return label.icon == Icon::None ? 0.0f : size + 4.0f; }

// The size of a button showing `label` with `padding` around it, at least `min`.
ImVec2 button_box(const IconLabel& label, ImFont* f, float size, ImVec2 padding, ImVec2 min) {
  const ImVec2 natural = text_size(f, size, label.text);
  return ImVec2(std::max(min.x, natural.x + icon_width(label, size) + padding.x * 2),
                std::max(min.y, natural.y + padding.y * 2));
}

// A button of at least `min` size with the text centred; draws its own fill so the fill
// colour can differ from the theme's.
bool filled_button(const char* id_text, std::string_view text, ImFont* f, float size, ImU32 fill,
                   ImU32 text_color, ImVec2 padding, ImVec2 min, float rounding) {
  const IconLabel label = split_icon(text);
  const ImVec2 natural = text_size(f, size, label.text);
  const float icon_w = icon_width(label, size);
  const ImVec2 box = button_box(label, f, size, padding, min);
  ImGui::PushID(id_text);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##button", box);
  const bool hovered = ImGui::IsItemHovered();
  const bool held = ImGui::IsItemActive();
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImU32 color = fill;
  if (hovered || held) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(fill);
    const float lift = held ? 0.06f : 0.10f;
    v.x = std::min(1.0f, v.x + lift);
    v.y = std::min(1.0f, v.y + lift);
    v.z = std::min(1.0f, v.z + lift);
    color = ImGui::ColorConvertFloat4ToU32(v);
  }
  list->AddRectFilled(pos, ImVec2(pos.x + box.x, pos.y + box.y), color, rounding);
  const float content_w = natural.x + icon_w;
  ImVec2 at(pos.x + (box.x - content_w) * 0.5f, pos.y + (box.y - natural.y) * 0.5f);
  if (label.icon != Icon::None) {
    draw_icon(list, label.icon, ImVec2(at.x, pos.y + (box.y - size) * 0.5f), size, text_color);
    at.x += icon_w;
  }
  list->AddText(f, size, at, text_color, label.text.data(), label.text.data() + label.text.size());
  ImGui::PopID();
  return clicked;
}

void colored_text(Family family, float size, ImU32 color, std::string_view text) {
  ImGui::PushFont(font(family, size));
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace

ImVec2 action_button_size(std::string_view text, float min_width, float min_height) {
  return button_box(split_icon(text), font(Family::Bold, kActionFontSize), kActionFontSize,
                    ImGui::GetStyle().FramePadding, ImVec2(min_width, min_height));
}

ImVec2 chip_button_size(std::string_view text) {
  return button_box(split_icon(text), font(Family::Semi, kChipFontSize), kChipFontSize, kButtonPadding,
                    ImVec2(0, kChipMinHeight));
}

std::string Label::imgui_label() const {
  std::string label(text);
  if (id != text) {
    label += "###";
    label += id;
  }
  return label;
}

bool action_button(Label label, ImU32 fill, ImU32 text_color, float min_width, float min_height) {
  const std::string id(label.id);
  return filled_button(id.c_str(), label.text, font(Family::Bold, kActionFontSize), kActionFontSize, fill,
                       text_color, ImGui::GetStyle().FramePadding, ImVec2(min_width, min_height), 8.0f);
}

bool chip_button(bool selected, Label label) {
  const std::string id(label.id);
  return filled_button(id.c_str(), label.text, font(Family::Semi, kChipFontSize), kChipFontSize,
                       selected ? colors::gold : colors::raised, selected ? colors::dark : colors::soft,
                       kButtonPadding, ImVec2(0, kChipMinHeight), 14.0f);
}

bool switch_click(std::string_view group, bool clicked) {
  if (!clicked) return false;
  // The time of the last click let through, in whole milliseconds plus one (0: none yet), kept
  // in the window's storage as a pointer-sized number: a float would lose the precision needed
  // after a few days of running.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID(group.data(), group.data() + group.size());
  // When the window system says the click's press happened: a slow frame must not part the two
  // clicks of a double-click. The frame's time only where nothing tells the press's time.
  const double click_s = current_press_time(ImGuiMouseButton_Left).value_or(ImGui::GetTime());
  const uintptr_t now_ms = static_cast<uintptr_t>(std::max(0.0, click_s) * 1000.0) + 1;
  const uintptr_t last_ms = reinterpret_cast<uintptr_t>(storage->GetVoidPtr(key));
  const double window_ms = static_cast<double>(ImGui::GetIO().MouseDoubleClickTime) * 1000.0;
  if (last_ms != 0 && now_ms >= last_ms && static_cast<double>(now_ms - last_ms) < window_ms) return false;
  storage->SetVoidPtr(key, reinterpret_cast<void*>(now_ms));
  return true;
}

void section_label(std::string_view text) { colored_text(Family::Semi, 11.5f, colors::muted, to_upper(text)); }
void hint_label(std::string_view text) { colored_text(Family::Proportional, 12.5f, colors::muted, text); }
void heading_label(std::string_view text) { colored_text(Family::Heading, 19.0f, colors::light, text); }

}  // namespace vesperine::ui
