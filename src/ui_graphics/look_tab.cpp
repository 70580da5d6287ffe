// The Look & effects tab: text look and effects of one output, quick gradient backgrounds
// and the transition every panel uses.
#include "ui_graphics/look_tab.h"

#include <imgui.h>

#include <string>

#include "app/app.h"
#include "app/theme.h"
#include "model/debug_text.h"
#include "ui_graphics/look_rules.h"
#include "ui_kit/cards.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"

namespace vesperine {

namespace {

const ImVec2 kSwatchSize(36, 24);

// Passes no dot and a control without a draw function, so the header shows just the arrow, the
// title and, while closed, the summary.
bool plain_header(bool open, std::string_view title, const std::string& summary) {
  return card_header(open, title, std::nullopt, summary, no_header_control());
}

// Writes the choice into the caller's look. EndCombo may only follow a BeginCombo that returned
// true, hence the early return while the list is closed.
void font_combo(Look& look) {
  ImGui::SetNextItemWidth(140.0f);
  const std::string current(font_label(look.font));
  if (!ImGui::BeginCombo("##font", current.c_str())) return;
  for (const SlideFont option : kFontOptions) {
    const std::string label(font_label(option));
    if (ImGui::Selectable(label.c_str(), option == look.font)) look.font = option;
  }
  ImGui::EndCombo();
}

void layout_combo(Look& look) {
  ImGui::SetNextItemWidth(200.0f);
  const std::string current(layout_label(look.layout));
  if (!ImGui::BeginCombo("##layout", current.c_str())) return;
  for (const SlideLayout option : kLayoutOptions) {
    const std::string label(layout_label(option));
    if (ImGui::Selectable(label.c_str(), option == look.layout)) look.layout = option;
    ui::hover_text(layout_hover(option));
  }
  ImGui::EndCombo();
}

// Flips the flag in the caller's copy of the look; look_tab notices the difference afterwards and
// sends it.
void flag_chip(ui::WrapRow& row, std::string_view text, bool& flag) {
  row.next(ui::chip_button_size(text).x);
  if (ui::chip_button(flag, text)) flag = !flag;
}

// Edits the caller's copy in place and makes no engine call. The header is drawn in both states,
// the controls only when open, and the header click goes back to CardStack, which does the
// toggling.
bool text_card(Look& look, bool open) {
  const bool clicked = plain_header(open, "Text", text_summary(look));
  if (!open) return clicked;
  font_combo(look);
  ImGui::SameLine();
  ui::color_button("##text_color", look.color);
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Size");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ui::kSliderWidth);
  ui::guarded_slider("##size", look.size, 0.6f, 1.6f, "%.2f");
  ui::WrapRow chips;
  flag_chip(chips, "Shadow", look.shadow);
  flag_chip(chips, "Outline", look.outline);
  flag_chip(chips, "Box behind", look.boxed);
  flag_chip(chips, "CAPS lyrics", look.uppercase_lyrics);
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Slides show as");
  ImGui::SameLine();
  layout_combo(look);
  return clicked;
}

// Works on the same look copy as text_card, so edits from both cards end up in one write. The
// slider shows dim as a fraction, such as 0.25, where the closed header shows 25%.
bool effects_card(Look& look, bool open) {
  const bool clicked = plain_header(open, "Effects", effects_summary(look));
  if (!open) return clicked;
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Dim behind text");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ui::kSliderWidth);
  ui::guarded_slider("##dim", look.dim, 0.0f, 0.8f, "%.2f");
  ui::check_box("Soft dark edges (vignette)", &look.vignette);
  ui::check_box("Slow zoom on pictures", &look.slow_zoom);
  return clicked;
}

// Does not touch the look copy: a swatch click goes straight to the engine. The label comes from
// the snapshot taken at the start of the frame, so in the frame of a click it still names the
// former background.
bool background_card(App& app, const LiveState& snapshot, int index, bool open) {
  const std::string label = snapshot.outputs[static_cast<size_t>(index)].background.label();
  const bool clicked = plain_header(open, "Background", label);
  if (!open) return clicked;
  ui::text_label(ui::Family::Proportional, 12.5f, ui::colors::muted, label);
  gradient_swatches(*app.engine, app.transition, index);
  ui::wrapped_hint("Pictures, looping videos and cameras are in the Media tab.");
  return clicked;
}

// The choice is stored in the app, not in the look, so it causes no set_look. This card is drawn
// after the background card, so a new choice first applies to swatch clicks from the next frame
// on.
bool transition_card(App& app, bool open) {
  const bool clicked = plain_header(open, "Transition", std::string(transition_label(app.transition)));
  if (!open) return clicked;
  ui::WrapRow chips;
  for (const Transition option : kTransitionOptions) {
    const std::string_view text = transition_label(option);
    chips.next(ui::chip_button_size(text).x);
    if (ui::chip_button(option == app.transition, text)) app.transition = option;
  }
  ui::wrapped_hint("Used when slides and backgrounds change.");
  return clicked;
}

}  // namespace

// Treats any non-zero target as the stream, the same rule as look_output, so the chips and the
// edited output agree.
void look_target_chips(App& app) {
  if (ui::chip_button(app.look_target == 0, "Church screen")) app.look_target = 0;
  ImGui::SameLine();
  if (ui::chip_button(app.look_target != 0, "Stream")) app.look_target = 1;
  ui::record_item("look_target:Stream");
}

// Each swatch is an invisible button for the click with two rectangles painted over its area. The
// index must be valid for the engine's outputs; look_tab passes 0 or 1.
void gradient_swatches(Engine& engine, Transition transition, int index) {
  ui::WrapRow row;
  for (size_t i = 0; i < kGradientSwatches.size(); ++i) {
    const Swatch& swatch = kGradientSwatches[i];
    row.next(kSwatchSize.x);
    // All the buttons share the name "##swatch", so the loop index has to make their IDs distinct.
    ImGui::PushID(static_cast<int>(i));
    // Read before the button is submitted, because that moves the cursor on and the rectangles
    // must cover the button's own area.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##swatch", kSwatchSize);
    // Indexed by the same i as the swatches, so the list needs at least as many names as there are
    // swatches; eight names cover indices 0 to 7.
    static constexpr const char* kNames[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    ui::record_item("swatch:", kNames[i]);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 end(pos.x + kSwatchSize.x, pos.y + kSwatchSize.y);
    list->AddRectFilled(pos, end, ui::rgb(swatch.first.r, swatch.first.g, swatch.first.b), 3.0f);
    // Paints the second colour over the right half of the first: with a width of 36 it starts 18
    // in. Only the right corners are rounded, which keeps the seam in the middle straight.
    list->AddRectFilled(ImVec2(pos.x + kSwatchSize.x * 0.5f, pos.y), end,
                        ui::rgb(swatch.second.r, swatch.second.g, swatch.second.b), 3.0f,
                        ImDrawFlags_RoundCornersRight);
    ImGui::PopID();
    if (clicked) engine.set_output_background(index, swatch.first, swatch.second, transition);
  }
}

// Takes one snapshot, lets the first two cards edit a copy of the chosen output's look, and sends
// the whole copy back if it changed. Reading the state once keeps the cards of a frame in
// agreement with each other.
void look_tab(App& app) {
  const LiveState snapshot = app.engine->snapshot();
  int index = 0;
  if (snapshot.mirror) {
    // In this mode index stays 0 and app.look_target is left as it is, so the earlier choice of
    // output applies again once mirroring ends.
    ui::wrapped_hint("Screen and stream share one look. Choose Different pictures at the top to style them separately.");
  } else {
    look_target_chips(app);
    index = look_output(false, app.look_target);
  }
  Look look = snapshot.outputs[static_cast<size_t>(index)].look;
  // The look is compared as text. A Look field that debug_text left out could be edited in a card
  // without the change being noticed, so new fields belong there too.
  const std::string before = debug_text(look);
  CardStack cards(app.open_cards, RightTab::Look);
  cards.card("Text", [&](bool open) { return text_card(look, open); });
  cards.card("Effects", [&](bool open) { return effects_card(look, open); });
  // Comes after both cards that edit the look, so changes from either go out in one call. Dragging
  // a slider sends one look for each frame in which the value changed.
  if (debug_text(look) != before) app.engine->set_look(index, look);
  cards.card("Background", [&](bool open) { return background_card(app, snapshot, index, open); });
  cards.card("Transition", [&](bool open) { return transition_card(app, open); });
  // Must follow the last card, as it is what opens or closes the clicked one.
  cards.finish();
}

}  // namespace vesperine
