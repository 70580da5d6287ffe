/*
 * Wraps ImGui's widgets with the panels' fonts and colours, guards edited values, and lays out
 * boxes, columns and rows. Value editors work between the caller's variable and ImGui, and report
 * whether the value changed. Box and Column narrow the window's own right edges while they live,
 * so whatever is drawn inside sizes itself to them, and put the edges back when they end; they
 * must therefore close in reverse order and in the window they were opened in. Rectangles can be
 * noted in a recorder hung on the ImGui context.
 */
#include "ui_kit/panel_widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/theme.h"

namespace vesperine::ui {

namespace {

ImVec2 text_extent(ImFont* f, float size, std::string_view text) {
  return f->CalcTextSizeA(size, 1e9f, 0.0f, text.data(), text.data() + text.size());
}

// The lower edge hover texts open below, or NaN: beside the pointer as usual.
float hover_texts_below = NAN;

// Below the bar, starting at the item's left edge; an item right of the middle has its text end
// at its right edge, so the text stays on the window.
void place_below_bar(float bottom) {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  const bool right_half = (min.x + max.x) * 0.5f > ImGui::GetMainViewport()->GetCenter().x;
  constexpr float kGap = 4.0f;
  // The last argument is the pivot: 1 puts the text's right edge at the given x, 0 its left edge.
  ImGui::SetNextWindowPos(ImVec2(right_half ? max.x : min.x, bottom + kGap), ImGuiCond_Always,
                          ImVec2(right_half ? 1.0f : 0.0f, 0.0f));
}

}  // namespace

// The earlier edge is kept and put back by the destructor, so these scopes can nest.
HoverTextsBelow::HoverTextsBelow(float bottom) : previous_(hover_texts_below) { hover_texts_below = bottom; }
HoverTextsBelow::~HoverTextsBelow() { hover_texts_below = previous_; }

void text_label(Family family, float size, ImU32 color, std::string_view text) {
  ImGui::PushFont(font(family, size));
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void muted_label(std::string_view text, float size) {
  text_label(Family::Proportional, size, colors::muted, text);
}

void wrapped_label(Family family, float size, ImU32 color, std::string_view text) {
  ImGui::PushFont(font(family, size));
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void hover_text(std::string_view text) {
  // Disabled items count as hovered here, so a greyed-out control can still show its text.
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  // A position set for the next window must come before BeginTooltip, which opens that window.
  if (!std::isnan(hover_texts_below)) place_below_bar(hover_texts_below);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void hand_cursor_on_hover() {
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

ImVec2 text_button_size(std::string_view label, float min_height) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The whole label is measured, including any "##" part, so pass only the text that will be seen.
  const ImVec2 text = text_extent(font(Family::Proportional, kPanelButtonText), kPanelButtonText, label);
  return ImVec2(text.x + style.FramePadding.x * 2, std::max(min_height, text.y + style.FramePadding.y * 2));
}

bool text_button(Label label, float min_height) {
  const std::string text = label.imgui_label();
  ImGui::PushFont(font(Family::Proportional, kPanelButtonText));
  const bool clicked = ImGui::Button(text.c_str(), ImVec2(0, min_height));
  ImGui::PopFont();
  return clicked;
}

ImVec2 fill_button_size(std::string_view text, Family family, float size, ImVec2 min_size) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 natural = text_extent(font(family, size), size, text);
  return ImVec2(std::max(min_size.x, natural.x + style.FramePadding.x * 2),
                std::max(min_size.y, natural.y + style.FramePadding.y * 2));
}

bool fill_button(std::string_view id, std::string_view text, Family family, float size, ImU32 fill,
                 ImU32 text_color, ImVec2 min_size, float rounding) {
  ImFont* f = font(family, size);
  const ImVec2 box = fill_button_size(text, family, size, min_size);
  const std::string id_text(id);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // The invisible button takes the input and the room in the layout; the face is painted over its
  // box by hand, which is why the position is read before it moves the cursor.
  const bool clicked = ImGui::InvisibleButton(id_text.c_str(), box);
  ImU32 color = fill;
  if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(fill);
    // A held button is lifted less than a hovered one, so pressing looks slightly darker: a
    // channel of 0.50 becomes 0.60 under the pointer and 0.56 while held.
    const float lift = ImGui::IsItemActive() ? 0.06f : 0.10f;
    v.x = std::min(1.0f, v.x + lift);
    v.y = std::min(1.0f, v.y + lift);
    v.z = std::min(1.0f, v.z + lift);
    color = ImGui::ColorConvertFloat4ToU32(v);
  }
  if (ImGui::GetCurrentContext()->CurrentItemFlags & ImGuiItemFlags_Disabled) {
    // Colours handed straight to the draw list miss ImGui's dimming of disabled items, so the
    // alpha in the top byte is scaled here: 200 with a DisabledAlpha of 0.5 becomes 100. The text
    // colour gets the same treatment.
    color = (color & 0x00FFFFFFu) | (static_cast<ImU32>((color >> 24) * ImGui::GetStyle().DisabledAlpha) << 24);
    text_color = (text_color & 0x00FFFFFFu) |
                 (static_cast<ImU32>((text_color >> 24) * ImGui::GetStyle().DisabledAlpha) << 24);
  }
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(pos, ImVec2(pos.x + box.x, pos.y + box.y), color, rounding);
  const ImVec2 natural = text_extent(f, size, text);
  list->AddText(f, size, ImVec2(pos.x + (box.x - natural.x) * 0.5f, pos.y + (box.y - natural.y) * 0.5f),
                text_color, text.data(), text.data() + text.size());
  return clicked;
}

float guarded_value(float value, float min, float max, float fallback) {
  // std::clamp lets NaN through, so values that are not finite are replaced first: by the
  // fallback, or by min when the fallback is not finite either. NaN with an infinite fallback in 0
  // to 2 gives 0. min must not be above max.
  if (!std::isfinite(value)) value = fallback;
  if (!std::isfinite(value)) value = min;
  return std::clamp(value, min, max);
}

namespace {

std::string formatted(ImGuiDataType type, const void* value, const char* format) {
  char text[64];
  // Text that does not fit is cut to 63 characters and the terminator.
  ImGui::DataTypeFormatString(text, sizeof text, type, value, format);
  return text;
}

// ImGui writes a slider's value in the middle of its frame, where the grab passes over it: the
// frame here is drawn without it and the value stands after the frame, in room kept for the
// widest value of the range so the track does not jump while dragging.
bool slider_with_value_beside(const char* id, ImGuiDataType type, void* value, const void* min, const void* max,
                              const char* format) {
  const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
  float widest = 0;
  // The current value is measured too, as it may lie outside the range and be wider than both
  // ends.
  for (const void* shown : {min, max, static_cast<const void*>(value)}) {
    widest = std::max(widest, ImGui::CalcTextSize(formatted(type, shown, format).c_str()).x);
  }
  constexpr float kMinTrack = 40.0f;
  const float whole_width = ImGui::CalcItemWidth();
  // An item 200 wide with a 30-point value and a spacing of 4 leaves a track of 166. Below 40 the
  // track stops shrinking and the whole grows past the item width instead.
  ImGui::SetNextItemWidth(std::max(whole_width - widest - spacing, kMinTrack));
  // Typed entry (Ctrl+click) turns the frame into a text field that shows its text as usual.
  const bool typing = ImGui::TempInputIsActive(ImGui::GetID(id));
  // Transparent text hides the value inside the frame. It would hide a visible label as well, so
  // ids here should start with "##".
  if (!typing) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
  const bool changed = ImGui::SliderScalar(id, type, value, min, max, format, ImGuiSliderFlags_AlwaysClamp);
  if (!typing) ImGui::PopStyleColor();
  // Saved before the value text is drawn, since that text becomes ImGui's last item.
  const ImGuiLastItemData slider = GImGui->LastItemData;
  ImGui::SameLine(0, spacing);
  ImGui::TextUnformatted(formatted(type, value, format).c_str());
  ImRect whole = slider.Rect;
  whole.Add(GImGui->LastItemData.Rect);
  whole.Max.x = std::max(whole.Max.x, whole.Min.x + whole_width);  // with the room kept for wider values
  record_rect("slider:", id, whole);
  // Hover texts, activity and edits the caller asks about are the slider's, not its value text's.
  GImGui->LastItemData = slider;
  return changed;
}

}  // namespace

bool guarded_slider(const char* id, int& value, int min, int max, const char* format) {
  // An int cannot be NaN or infinite, so it is edited in place, without the copy the float version
  // needs.
  return slider_with_value_beside(id, ImGuiDataType_S32, &value, &min, &max, format);
}

bool guarded_slider(const char* id, float& value, float min, float max, const char* format) {
  // Editing a copy keeps a typed NaN or infinity out of the caller's value: guarded_value falls
  // back to the old value, within the range. Only a result that differs is written and reported.
  float edited = value;
  const bool changed = slider_with_value_beside(id, ImGuiDataType_Float, &edited, &min, &max, format);
  if (!changed) return false;
  edited = guarded_value(edited, min, max, value);
  if (edited == value) return false;
  value = edited;
  return true;
}

namespace {

// ImGui rings a mark with the frame border; the theme has none, so the ring is lent for the mark.
template <class Mark>
bool with_ring(Mark&& mark) {
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.5f);
  ImGui::PushStyleColor(ImGuiCol_Border, kMarkRing);
  const bool clicked = mark();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  return clicked;
}

}  // namespace

bool radio_button(const char* label, bool active) {
  return with_ring([&] { return ImGui::RadioButton(label, active); });
}

bool check_box(const char* label, bool* value) {
  return with_ring([&] { return ImGui::Checkbox(label, value); });
}

bool guarded_drag(const char* id, float& value, float speed, float min, float max, const char* format) {
  // A copy for the same reason as in the float slider, with the old value as the fallback.
  float edited = value;
  if (!ImGui::DragFloat(id, &edited, speed, min, max, format, ImGuiSliderFlags_AlwaysClamp)) return false;
  edited = guarded_value(edited, min, max, value);
  if (edited == value) return false;
  value = edited;
  return true;
}

ImVec4 rgb_to_float(Rgb color) {
  return ImVec4(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f);
}

Rgb float_to_rgb(const float rgb[3]) {
  const auto byte = [](float v) {
    // NaN would pass through the clamp, and rounding it to an integer has no defined result.
    if (!std::isfinite(v)) return uint8_t{0};
    // Rounding to the nearest step brings a colour from rgb_to_float back unchanged, which
    // color_button's comparison relies on; 0.5 becomes 127.5 and rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return Rgb{byte(rgb[0]), byte(rgb[1]), byte(rgb[2])};
}

bool color_button(const char* id, Rgb& color) {
  const ImVec4 start = rgb_to_float(color);
  float edited[3] = {start.x, start.y, start.z};
  if (!ImGui::ColorEdit3(id, edited, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel)) return false;
  const Rgb picked = float_to_rgb(edited);
  // An edit smaller than one step of 255 rounds back to the same colour and is not reported.
  if (picked == color) return false;
  color = picked;
  return true;
}

// The edge is read once, so create the row after the Box or Column that narrows it.
WrapRow::WrapRow() : right_(ImGui::GetContentRegionMaxAbs().x) {}

void WrapRow::next(float width) {
  if (first_) {
    first_ = false;
    return;
  }
  // Worked out from the last item, so call this directly before drawing the next one. After an
  // item ending at 180 with a spacing of 8, a width of 60 reaches 248: it stays on the line if the
  // edge is at 250 and wraps if it is at 240. Wrapping needs no call, as ImGui has already moved
  // to the next line.
  const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
  if (x + width <= right_) ImGui::SameLine();
}

Box::Box(const BoxStyle& style) : style_(style) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  list_ = window->DrawList;
  start_ = ImGui::GetCursorScreenPos();
  // Leaves at least one point of room between the margins, even when the line has no space left.
  width_ = std::max(ImGui::GetContentRegionAvail().x, style.margin.x * 2 + 1.0f);
  // A splitter of its own, instead of the draw list's shared one, lets boxes nest. Content goes to
  // channel 1 because the frame behind it can be drawn only once the height is known.
  splitter_.Split(list_, 2);
  splitter_.SetCurrentChannel(list_, 1);
  saved_work_right_ = window->WorkRect.Max.x;
  saved_content_right_ = window->ContentRegionRect.Max.x;
  const float inner_right = start_.x + width_ - style.margin.x;
  // ImGui takes item widths, wrapping and the room left from these two edges, so both are moved to
  // the inner margin.
  window->WorkRect.Max.x = inner_right;
  window->ContentRegionRect.Max.x = inner_right;
  ImGui::SetCursorScreenPos(ImVec2(start_.x + style.margin.x, start_.y + style.margin.y));
  ImGui::BeginGroup();
}

Box::~Box() {
  // Ending the group makes the content the last item, whose lower edge gives the height below.
  ImGui::EndGroup();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Keeps an empty box at two margins: with margins of 10 it is 20 high.
  const float content_bottom = std::max(ImGui::GetItemRectMax().y, start_.y + style_.margin.y);
  const ImVec2 end(start_.x + width_, content_bottom + style_.margin.y);
  // Restored before the closing Dummy, so the layout after the box sees the outer edges again.
  window->WorkRect.Max.x = saved_work_right_;
  window->ContentRegionRect.Max.x = saved_content_right_;
  splitter_.SetCurrentChannel(list_, 0);
  list_->AddRectFilled(start_, end, style_.fill, style_.rounding);
  if (style_.border != 0) list_->AddRect(start_, end, style_.border, style_.rounding, 0, 1.0f);
  splitter_.Merge(list_);
  // One item of the full size, laid from the start, reserves the margins too and makes the whole
  // box the last item for the caller.
  ImGui::SetCursorScreenPos(start_);
  ImGui::Dummy(ImVec2(width_, end.y - start_.y));
}

Column::Column(float width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  saved_work_right_ = window->WorkRect.Max.x;
  saved_content_right_ = window->ContentRegionRect.Max.x;
  // Narrows the same two edges as Box, but adds no margin, frame or draw channel; a width below 1
  // counts as 1.
  const float right = ImGui::GetCursorScreenPos().x + std::max(width, 1.0f);
  window->WorkRect.Max.x = right;
  window->ContentRegionRect.Max.x = right;
  ImGui::BeginGroup();
}

Column::~Column() {
  // The group makes the column one item, so a caller can continue beside it with SameLine.
  ImGui::EndGroup();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->WorkRect.Max.x = saved_work_right_;
  window->ContentRegionRect.Max.x = saved_content_right_;
}

BoxStyle card_box_style() { return BoxStyle{colors::faint, colors::line, 10.0f, ImVec2(10, 10)}; }

BoxStyle warning_box_style() { return BoxStyle{rgb(58, 46, 26), 0, 8.0f, ImVec2(10, 10)}; }

bool text_selectable(std::string_view text, bool selected) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // The id is fixed and the text painted separately, so "##" in an entry is shown as written and
  // the text needs no terminator. Rows in one list need an ID pushed around each, or they would
  // share this one.
  const bool clicked = ImGui::Selectable("##entry", selected, 0, ImVec2(0, ImGui::GetTextLineHeight()));
  ImGui::GetWindowDrawList()->AddText(pos, ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size());
  return clicked;
}

void wrapped_hint(std::string_view text) { wrapped_label(Family::Proportional, 12.5f, colors::muted, text); }

TextWidth width_in(Family family, float size) {
  // Measured as drawn: at the size the registry baked nearest to the one asked for.
  ImFont* f = font(family, size);
  // The function holds the font pointer, so use it only while that font stays loaded.
  return [f](std::string_view text) { return text_extent(f, f->FontSize, text).x; };
}

bool ellipsis_label(std::string_view text, float max_width, Family family, float size, ImU32 color) {
  const std::string shown = shorten_to_width(text, std::max(max_width, 0.0f), width_in(family, size));
  ImFont* f = font(family, size);
  const ImVec2 extent = text_extent(f, f->FontSize, shown);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImRect bb(pos, ImVec2(pos.x + extent.x, pos.y + f->FontSize));
  ImGui::ItemSize(bb);
  // Id 0 makes the text an item that can be hovered but not activated; ItemAdd returns false when
  // it is clipped, and then drawing is skipped while its room stays reserved.
  if (ImGui::ItemAdd(bb, 0)) {
    ImGui::GetWindowDrawList()->AddText(f, f->FontSize, pos, color, shown.data(), shown.data() + shown.size());
  }
  return shown.size() != text.size();
}

// The context's TestEngine pointer serves as the slot, and record_rect casts it back to
// ItemRecorder, so nothing else may store its own object there. Null turns recording off.
void install_item_recorder(ItemRecorder* recorder) { ImGui::GetCurrentContext()->TestEngine = recorder; }

void record_item(std::string_view prefix, std::string_view name) {
  record_rect(prefix, name, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
}

void record_rect(std::string_view prefix, std::string_view name, const ImRect& rect) {
  auto* recorder = static_cast<ItemRecorder*>(ImGui::GetCurrentContext()->TestEngine);
  if (!recorder) return;
  // The key is prefix and name joined, such as "slider:##volume"; a key recorded again keeps the
  // latest rectangle.
  recorder->rects[std::string(prefix).append(name)] = rect;
}

void vspace(float points) {
  // ImGui has already added the item spacing after the last item, so it is taken off: with a
  // spacing of 8, a gap of 20 moves the cursor by 12, and a gap below 8 moves it up.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points - ImGui::GetStyle().ItemSpacing.y);
}

}  // namespace vesperine::ui
