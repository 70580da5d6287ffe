// The preview column of the Cameras & screens panel: the selected source in a large private
// picture, the four ways to put it on air, the corner picture's size and place, help when it
// gives no picture, and a camera's framing.
#include "ui_sources/source_preview.h"

#include <imgui.h>

#include <array>
#include <string>

#include "app/app.h"
#include "app/theme.h"
#include "media/media.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_sources/source_tile.h"
#include "ui_sources/sources_rules.h"

namespace vesperine {

namespace {

constexpr float kPlacementHeight = 32.0f;
const ImU32 kSecondaryFill = ui::rgb(46, 51, 66);

// Gives a label's width before it is drawn, which the wrapping row needs to decide on a line
// break.
float label_width(std::string_view text, float size) {
  return ui::font(ui::Family::Proportional, size)
      ->CalcTextSizeA(size, 1e9f, 0, text.data(), text.data() + text.size())
      .x;
}

void preview_header(const std::optional<Background>& selected) {
  ImFont* heading = ui::font(ui::Family::Heading, 16.0f);
  ImFont* small = ui::font(ui::Family::Proportional, 12.5f);
  // Noted before the heading moves the cursor. The title's smaller font is then lowered by the
  // difference in ascent: 15 against 12 puts it 3 further down.
  const float top = ImGui::GetCursorPosY();
  ui::text_label(ui::Family::Heading, 16.0f, ImGui::GetColorU32(ImGuiCol_Text), "Preview");
  ImGui::SameLine();
  // The title stands on the heading's baseline.
  ImGui::SetCursorPosY(top + heading->Ascent - small->Ascent);
  const std::string title = selected ? selected->short_label() : "Pick a camera or screen on the right";
  const float room = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // The whole title is offered on hover only when ellipsis_label returns true.
  if (ui::ellipsis_label(title, room, ui::Family::Proportional, 12.5f, ui::colors::muted)) ui::hover_text(title);
}

// Takes the same area a source tile would. The text is centred from its measured size: 120 wide in
// a picture of 400, it starts 140 in.
void empty_picture(float w, float h) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(w, h));
  const ImVec2 max(min.x + w, min.y + h);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, ui::rgb(0, 0, 0), 6.0f);
  ImFont* font = ui::font(ui::Family::Proportional, 14.0f);
  const char* text = "No source selected";
  const ImVec2 size = font->CalcTextSizeA(14.0f, 1e9f, 0, text);
  list->AddText(font, 14.0f, ImVec2(min.x + (w - size.x) * 0.5f, min.y + (h - size.y) * 0.5f), ui::colors::muted,
                text);
}

void screen_notes(Media& media, const std::string& key) {
  // At most one note is shown. Another screen on air comes first, since it explains why this
  // picture stands still; the general note depends on the key's prefix.
  if (media.other_screen_on_air(key)) {
    ui::wrapped_hint(
        "Another screen is on air right now. Vesperine captures one screen at a time, so this one shows a still "
        "picture until that screen comes off air.");
  } else if (key.starts_with("c:screen:") || key.starts_with("c:window:")) {
    ui::wrapped_hint(
        "Vesperine captures one screen at a time. The screen you preview or put on air is live; the other screen "
        "tiles show their last picture.");
  }
}

// The texts are views, so they must point at strings that outlive the table, as the literals below
// do. `primary` selects the gold fill with dark text.
struct Placement {
  std::string_view text;
  std::string_view hover;
  bool primary;
};

// Draws the four buttons and applies a click at once to the engine, for the outputs named by
// app.click_target.
void placement_buttons(App& app, const Background& source) {
  // The order is tied to the switch below, which goes by index. Moving an entry without its case
  // would make a button do another one's work.
  static constexpr std::array<Placement, 4> kButtons{{
      {"Show full picture", "Put this source behind everything, filling the picture", true},
      {"Corner picture", "Show this source small in the top-right corner over the main picture", false},
      {"Next to slides", "Slide text on one half, this camera or screen on the other half", false},
      {"Two pictures side by side", "Split the picture: the main picture on the left, this source on the right",
       false},
  }};
  Engine& engine = *app.engine;
  ui::WrapRow row;
  for (size_t i = 0; i < kButtons.size(); ++i) {
    const Placement& button = kButtons[i];
    // The row must learn the width before the button is drawn, so the size and the button are
    // given the same text and height.
    row.next(ui::action_button_size(button.text, 0, kPlacementHeight).x);
    const bool clicked =
        ui::action_button(button.text, button.primary ? ui::colors::gold : kSecondaryFill,
                          button.primary ? ui::colors::dark : ui::colors::light, 0, kPlacementHeight);
    ui::record_item("place:", button.text);
    ui::hover_text(button.hover);
    if (!clicked) continue;
    switch (i) {
      case 0:
        engine.set_background(source, app.click_target, app.transition);
        // Takes the source out of the small picture, or it would show twice: behind everything and
        // again on top.
        engine.remove_pip_source(source, app.click_target);
        break;
      case 1: engine.set_pip(source, PipLayout::Corner, app.click_target); break;
      case 2:
        // Unlike the first button, this also changes the slide layout, so the text leaves half of
        // the picture to the source.
        engine.set_background(source, app.click_target, app.transition);
        engine.set_layout(SlideLayout::SideLeft, app.click_target);
        break;
      default: engine.set_pip(source, PipLayout::Side, app.click_target); break;
    }
  }
}

// Size and corner are sent together, so changing one must carry the other along. Pressing "Large"
// with corner 1 sends the third size and corner 1.
void corner_options(App& app, const LiveState& live) {
  static constexpr std::array<std::string_view, 3> kSizeNames{"Small", "Medium", "Large"};
  static constexpr std::array<std::string_view, 4> kCorners{"\u2196", "\u2197", "\u2199", "\u2198"};
  static constexpr std::array<std::string_view, 4> kCornerHover{"Top left", "Top right", "Bottom left",
                                                                 "Bottom right"};
  // A click target need not name a single output, so corner_output picks the one whose values the
  // chips show. Changes still go to the click target.
  const OutputLive& output = live.outputs[static_cast<size_t>(corner_output(app.click_target, live.mirror))];
  float size = output.pip_size;
  uint8_t corner = output.pip_corner;
  ImGui::PushID("corner_options");
  ui::WrapRow row;
  row.next(label_width("Corner picture size", 12.0f));
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Corner picture size");
  for (size_t i = 0; i < kSizeNames.size(); ++i) {
    row.next(ui::chip_button_size(kSizeNames[i]).x);
    // The highlight follows the snapshot, not the new choice, so a click shows once a later
    // snapshot holds it.
    if (ui::chip_button(corner_size_selected(output.pip_size, kCornerSizes[i]), kSizeNames[i])) size = kCornerSizes[i];
    ui::record_item("size:", kSizeNames[i]);
  }
  row.next(label_width("Place", 12.0f));
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Place");
  for (size_t i = 0; i < kCorners.size(); ++i) {
    row.next(ui::chip_button_size(kCorners[i]).x);
    // The index is the stored corner number: 0 top left, 1 top right, 2 bottom left, 3 bottom
    // right. Both name tables must keep this order.
    if (ui::chip_button(output.pip_corner == i, kCorners[i])) corner = static_cast<uint8_t>(i);
    ui::record_item("corner:", kCornerHover[i]);
    ui::hover_text(kCornerHover[i]);
  }
  ImGui::PopID();
  // Pressing the chip that already matches sends nothing.
  if (size != output.pip_size || corner != output.pip_corner) app.engine->set_pip_box(app.click_target, size, corner);
}

// The advice depends on the kind of source. The error text is an extra line, cut to 140 characters
// so that a long message cannot fill the column.
void no_picture_help(Media& media, const Background& source, const std::string& key,
                     const std::optional<std::string>& error) {
  const HelpTexts help = help_texts(help_kind(source));
  ui::Box box(ui::warning_box_style());
  ui::wrapped_label(ui::Family::Semi, 13.0f, ui::colors::gold, help.title);
  ui::wrapped_label(ui::Family::Proportional, 12.5f, ui::colors::light, help.text);
  if (error) {
    ui::wrapped_label(ui::Family::Proportional, 11.5f, ui::colors::muted, "Details: " + first_chars(*error, 140));
  }
  // This desktop has no privacy settings to open, so "Try again" is the one step offered.
  ImGui::PushID("help");
  // Works by key, so it closes this one source and leaves the others alone.
  if (ui::text_button("Try again")) media.close_source(key);
  ui::record_item("help_try_again");
  ImGui::PopID();
}

// The sliders and presets edit a copy of the stored framing, and the engine hears of it only if
// the copy ends up different. The framing is stored under the camera's id, not per output.
void camera_framing(App& app, const LiveState& live, const std::string& id) {
  ui::vspace(6.0f);
  ui::section_label("Camera framing (digital zoom)");
  const auto found = live.cam_adjust.find(id);
  // A camera without an entry starts from the default framing; drawing it does not create one.
  const CamAdjust before = found != live.cam_adjust.end() ? found->second : CamAdjust{};
  CamAdjust copy = before;
  ImGui::PushID("framing");
  // Writes through the reference into `copy`. The fixed column at 90 lines up the three sliders
  // whatever the length of their labels.
  const auto slider_row = [](const char* label, const char* id_text, float& value, float lo, float hi,
                             const char* format) {
    ImGui::AlignTextToFramePadding();
    ui::muted_label(label);
    ImGui::SameLine(90.0f);
    ImGui::SetNextItemWidth(ui::kSliderWidth);
    ui::guarded_slider(id_text, value, lo, hi, format);
  };
  slider_row("Zoom", "##zoom", copy.zoom, 1.0f, 4.0f, "%.2f\u00D7");
  slider_row("Left / right", "##x", copy.x, -1.0f, 1.0f, "%.2f");
  slider_row("Up / down", "##y", copy.y, -1.0f, 1.0f, "%.2f");
  // A preset replaces all three values, so it wins over a slider moved in the same frame.
  // "Pulpit", for example, sets zoom 2 and y -0.2 with x back at 0.
  if (ui::text_button("Wide")) copy = CamAdjust{1.0f, 0.0f, 0.0f};
  ui::record_item("framing:Wide");
  ImGui::SameLine();
  if (ui::text_button("Pulpit")) copy = CamAdjust{2.0f, 0.0f, -0.2f};
  ui::record_item("framing:Pulpit");
  ImGui::SameLine();
  if (ui::text_button("Close-up")) copy = CamAdjust{3.0f, 0.0f, -0.3f};
  ImGui::PopID();
  // sane_framing also gets the earlier values, and its result is what reaches the engine, not the
  // raw copy.
  if (!(copy == before)) app.engine->set_cam_adjust(id, sane_framing(copy, before));
  ui::wrapped_hint(
      "Framing applies wherever this camera is shown. For motorised cameras, keep using the camera's own remote.");
}

}  // namespace

void source_preview(App& app) {
  // One snapshot serves the whole column, so its parts describe the same moment. What the buttons
  // change is seen from a later snapshot on.
  const LiveState live = app.engine->snapshot();
  preview_header(app.preview_source);
  ui::wrapped_hint(
      "Only you see this preview. Nothing changes on the screen or stream until you press a button below.");
  const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // Keeps the picture at 16:9: a column 640 wide gives a height of 360.
  const float h = w * 9.0f / 16.0f;
  if (!app.preview_source) {
    empty_picture(w, h);
    // Without a source there is nothing to place or frame, so the buttons, corner options and help
    // are left out.
    return;
  }
  const Background source = *app.preview_source;  // a copy: the buttons below keep their target
  source_tile(app, live, source, true, false, w, h);
  Media& media = app.engine->media();
  // A source without a key gets neither the screen notes nor the help box, but can still be put on
  // air.
  const std::optional<std::string> key = preview_source_key(source);
  if (key) screen_notes(media, *key);
  ui::vspace(4.0f);
  placement_buttons(app, source);
  corner_options(app, live);
  if (key) {
    const std::optional<std::string> error = media.source_error(*key);
    const SourceWait wait = media.source_waiting(*key);
    // Help depends on an error or on how long the source has been waiting, so needs_help gets all
    // three values.
    if (needs_help(error.has_value(), wait.waiting, wait.seconds)) no_picture_help(media, source, *key, error);
  }
  // Only cameras have framing; for other sources the column ends above.
  if (const auto* camera = source.get_if<Background::Camera>()) camera_framing(app, live, camera->id);
}

void preview_column(App& app) {
  // The box stays open until this function returns, so it also closes properly when source_preview
  // leaves early.
  ui::Box box(ui::card_box_style());
  source_preview(app);
}

}  // namespace vesperine
