// Widgets the operator panels (right column, sound block, cameras and screens) share beyond
// ui_kit/widgets.h: labels in a given face, small text buttons, hover texts, guarded sliders,
// colour buttons over saved colours, wrapped rows, framed boxes and one-line cut labels.
// UI thread only.
#pragma once

#include <imgui.h>

#include <imgui_internal.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/fonts.h"
#include "model/color.h"
#include "ui_kit/fit_text.h"
#include "ui_kit/widgets.h"

namespace vesperine::ui {

inline constexpr float kPanelButtonText = 13.0f;
inline constexpr float kPanelButtonHeight = 26.0f;

// Text in a face, size and colour. Never a format string, so any text is safe.
void text_label(Family family, float size, ImU32 color, std::string_view text);
void muted_label(std::string_view text, float size = 12.0f);
// The same, wrapped at the right edge of the available width.
void wrapped_label(Family family, float size, ImU32 color, std::string_view text);

// The hover text of the last item, also while it is disabled.
void hover_text(std::string_view text);
// While one lives, hover texts open just below `bottom` (a bar's lower edge) instead of beside
// the pointer, where they would cover the bar's other buttons. UI thread only.
class HoverTextsBelow {
 public:
  explicit HoverTextsBelow(float bottom);
  ~HoverTextsBelow();
  HoverTextsBelow(const HoverTextsBelow&) = delete;
  HoverTextsBelow& operator=(const HoverTextsBelow&) = delete;

 private:
  float previous_;
};
// The pointing-hand pointer while the last item is hovered.
void hand_cursor_on_hover();

// A theme button with 13-point text, at least kPanelButtonHeight high (push an id per card where
// a label repeats).
bool text_button(Label label, float min_height = kPanelButtonHeight);
ImVec2 text_button_size(std::string_view label, float min_height = kPanelButtonHeight);
// A filled button with a face, size and colours of its own.
bool fill_button(std::string_view id, std::string_view text, Family family, float size, ImU32 fill,
                 ImU32 text_color, ImVec2 min_size, float rounding);
ImVec2 fill_button_size(std::string_view text, Family family, float size, ImVec2 min_size);

// Sliders and drags whose value is always inside [min, max] and finite: typed entry is clamped,
// and a typed "nan" or "inf" leaves the value as it was. True when the value changed.
// A slider's value is written beside its track, never under its grab; track and value together
// take the next item width. Slider ids carry no visible label ("##name").
bool guarded_slider(const char* id, float& value, float min, float max, const char* format = "%.2f");
bool guarded_slider(const char* id, int& value, int min, int max, const char* format = "%d");
bool guarded_drag(const char* id, float& value, float speed, float min, float max, const char* format);
// Clamps to [min, max]; a NaN becomes `fallback` (itself clamped).
float guarded_value(float value, float min, float max, float fallback);

// A radio button and a check box whose empty mark has a ring that stands out from the card it
// sits on (ImGui's own empty mark is a near-black disc on a near-black card).
bool radio_button(const char* label, bool active);
bool check_box(const char* label, bool* value);
// The ring's colour, at least kVisibleShape from every panel and card fill.
inline constexpr ImU32 kMarkRing = IM_COL32(150, 155, 172, 255);

// A colour swatch opening a picker over a saved colour. The colour changes only when the
// operator picks another one, so an untouched colour is never re-sent.
bool color_button(const char* id, Rgb& color);
ImVec4 rgb_to_float(Rgb color);
Rgb float_to_rgb(const float rgb[3]);

// Places items left to right and starts a new line when the next one does not fit.
class WrapRow {
 public:
  WrapRow();
  // Call before each item with its width.
  void next(float width);

 private:
  float right_ = 0;
  bool first_ = true;
};

// A box with a fill and a border behind content measured in the same frame: the content is
// drawn first on a foreground channel, then the frame behind it. While the Box lives, the
// available width is the box's inner width. Boxes may nest; the box takes the full width.
struct BoxStyle {
  ImU32 fill = 0;
  ImU32 border = 0;  // 0: no border
  float rounding = 0;
  ImVec2 margin{10, 10};
};
class Box {
 public:
  explicit Box(const BoxStyle& style);
  ~Box();
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

 private:
  BoxStyle style_;
  ImDrawList* list_ = nullptr;
  ImDrawListSplitter splitter_;
  ImVec2 start_;
  float width_ = 0;
  float saved_work_right_ = 0;
  float saved_content_right_ = 0;
};
// The card frame of the right column: fill (33,37,48), 1-point border (52,57,72), radius 10,
// margin 10.
BoxStyle card_box_style();
// The help and warning box: fill (58,46,26), radius 8, margin 10.
BoxStyle warning_box_style();

// A list entry showing any text (device names, window titles): the text is drawn, never
// parsed as a label, so "##" or "%" in it changes nothing. Push an id per entry.
bool text_selectable(std::string_view text, bool selected);

// A hint wrapped at the right edge: regular 12.5, muted.
void wrapped_hint(std::string_view text);

// A column `width` wide at the cursor: while it lives, the available width ends at its right
// edge. Items are grouped, so SameLine after it starts the next column.
class Column {
 public:
  explicit Column(float width);
  ~Column();
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;

 private:
  float saved_work_right_ = 0;
  float saved_content_right_ = 0;
};

// Measures text in a font of the registry, as drawn (for fit_text.h).
TextWidth width_in(Family family, float size);

// One line of text shortened after a whole word with "…" to `max_width` (fit_text.h).
// Returns whether it was shortened; callers show the full text on hover then.
bool ellipsis_label(std::string_view text, float max_width, Family family, float size, ImU32 color);

// Vertical space of `points` between the previous item and the next.
void vspace(float points);

// Tests find widgets by name: with a recorder installed in the current context, record_item
// keeps the last item's rectangle under prefix + name; without one it does nothing.
struct ItemRecorder {
  std::map<std::string, ImRect, std::less<>> rects;
};
void install_item_recorder(ItemRecorder* recorder);
void record_item(std::string_view prefix, std::string_view name = {});
// The same for a control made of several items.
void record_rect(std::string_view prefix, std::string_view name, const ImRect& rect);

}  // namespace vesperine::ui
