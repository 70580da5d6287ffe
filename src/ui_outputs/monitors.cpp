// The two monitor tiles: each output's live picture with its state, its buttons and its
// right-click menu.
#include "ui_outputs/monitors.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/gl_texture.h"
#include "app/theme.h"
#include "ui_kit/panel_widgets.h"
#include "ui_outputs/bar_pieces.h"
#include "ui_outputs/card.h"
#include "ui_outputs/central_texts.h"
#include "ui_outputs/display_choice.h"
#include "ui_outputs/output_actions.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/row_layout.h"

namespace vesperine {

namespace {

// Green marks an open in-church output, red a stream on air (header dot and picture border), amber
// a stream that is still connecting.
constexpr ImU32 kGreen = ui::rgb(61, 214, 140);
constexpr ImU32 kRed = ui::rgb(229, 72, 77);
constexpr ImU32 kAmber = ui::rgb(224, 178, 82);
constexpr ImU32 kLine = ui::rgb(52, 57, 72);
constexpr CardStyle kTileStyle{ui::rgb(33, 37, 48), ui::rgb(52, 57, 72), 10.0f, 8.0f};

// app.stream is already set while the connection is being made, so its presence alone does not
// mean on air.
StreamPhase stream_phase(const App& app) {
  if (!app.stream) return StreamPhase::NotLive;
  return stream_is_live(app) ? StreamPhase::OnAir : StreamPhase::Connecting;
}

const char* monitor_name(int output) { return output == 0 ? "In-church screen" : "Live stream & recording"; }

// Draws the header as one row: badges from the right edge inwards, then name, dot and state from
// the left. The badges go first because the space they use decides how much of the state text
// fits.
void monitor_header(App& app, int output, const std::string& mode_label, const OutputLive& shown,
                    const BreakScene& brk, float width) {
  const bool closed = app.output_modes[static_cast<size_t>(output)].is_closed();
  const StreamPhase stream = stream_phase(app);
  const ImU32 stream_dot = stream == StreamPhase::OnAir        ? kRed
                           : stream == StreamPhase::Connecting ? kAmber
                                                               : ui::colors::muted;
  // The in-church dot tells whether its window is open; the stream's dot follows the stream and
  // ignores its window.
  const ImU32 dot = output == 0 ? (closed ? ui::colors::muted : kGreen) : stream_dot;
  const std::string state = monitor_state_text(output, mode_label, closed, stream);

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 name = text_size(ui::Family::Heading, 16, monitor_name(output));
  const float height = name.y;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  RowLayout badges(RowLayout::Direction::RightToLeft, origin.x + width, origin.y, height, spacing);
  monitor_badges(output, shown, brk, badges);
  RowLayout row(RowLayout::Direction::LeftToRight, origin.x, origin.y, height, spacing);
  // A narrow tile shortens the state text to the room left of the badges, after a whole word;
  // the full text shows on hover.
  ImGui::PushClipRect(origin, ImVec2(origin.x + width, origin.y + height), true);
  row.place(name);
  colored_text(ui::Family::Heading, 16, ui::colors::light, monitor_name(output));
  row.place(ImVec2(10, 10));
  state_dot(dot);
  // The gap before the badges counts only if a badge was drawn. With the badges' edge at 400, the
  // row's edge at 180 and a spacing of 8, 400 - 8 - 188 leaves 204 for the text.
  const float room = badges.edge() - (badges.used() > 0 ? spacing : 0.0f) - (row.edge() + spacing);
  const std::string shown_state = ui::shorten_to_width(state, room, ui::width_in(ui::Family::Proportional, 12));
  row.place(text_size(ui::Family::Proportional, 12, shown_state));
  colored_text(ui::Family::Proportional, 12, ui::colors::muted, shown_state);
  if (shown_state != state) ui::hover_text(state);
  ImGui::PopClipRect();
  // The pieces were placed by hand, so the cursor returns to the origin and one item of the full
  // row size is laid out. The picture then starts below the header wherever the last piece ended.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(width, height));
}

// The next button of a wrapping row: on the same line when it still fits.
void wrap_place(bool first, float width, float right) {
  if (first) return;
  // Measures from the last item drawn, so the call belongs between two buttons. With the last one
  // ending at 300 and a spacing of 8, a button 90 wide ends at 398 and stays on the line if right
  // is 400.
  const float next_x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
  if (next_x + width <= right) ImGui::SameLine();
}

void monitor_buttons(App& app, int output, const OutputLive& shown, float right) {
  const OutputSel sel = output == 0 ? OutputSel::Screen : OutputSel::Stream;
  struct Button {
    const char* text;
    bool selected;
    const char* hover;
  };
  const Button buttons[] = {
      {"Clear text", false, "Esc"},
      {"Clear background", false, nullptr},
      {shown.black ? "Unblack" : "Black", shown.black, "B"},
      {shown.clean ? "Show text & graphics" : "Clear view", shown.clean,
       "Hide Bible text, lyrics and graphics so only the camera or background shows. Click again to bring them "
       "back. Shortcut: C"},
  };
  for (int b = 0; b < 4; ++b) {
    const Button& button = buttons[b];
    wrap_place(b == 0, plain_button_size(button.text, 13, 26).x, right);
    // The four buttons share the id "button", so the pushed index tells them apart.
    ImGui::PushID(b);
    // Black and Clear view change their text when a key or the other output toggles them.
    const bool clicked = plain_button({button.text, "button"}, 13, 26, button.selected);
    ImGui::PopID();
    if (button.hover) ui::hover_text(button.hover);
    if (!clicked) continue;
    switch (b) {
      case 0:
        app.engine->clear_output_slide(output, app.transition);
        // app.deck.live is reset whichever output was cleared, just as run_output_action does for
        // the menu's entry.
        app.deck.live.reset();
        break;
      case 1: app.engine->clear_output_background(output, app.transition); break;
      case 2: app.engine->toggle_black(sel, app.click_target); break;
      case 3: app.engine->toggle_clean(sel, app.click_target); break;
    }
  }
}

void monitor_picture(App& app, int output, float width) {
  // 9 * 0.0625 is 9/16, so a width of 480 gives a height of 270.
  const ImVec2 size(width, width * 9.0f * 0.0625f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // ImGui does not accept an invisible button of size zero, hence the minimum of 1. This button is
  // the item that the double-click, the hover text and the context menu below refer to; the shapes
  // drawn over it are not items.
  ImGui::InvisibleButton("picture", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, IM_COL32(0, 0, 0, 255), 4.0f);
  // The update uploads the picture at the width drawn here; a new width is taken up at once.
  const int pixels = static_cast<int>(std::lround(size.x * ImGui::GetIO().DisplayFramebufferScale.x));
  int& shown_width = app.monitor_widths[static_cast<size_t>(output)];
  if (shown_width != pixels) {
    shown_width = pixels;
    if (app.host) app.host->repaint()->request_now();
  }
  const GlTexture* texture = app.monitor_textures[static_cast<size_t>(output)].get();
  // Without a valid texture the black rectangle stays as the picture.
  if (texture && texture->valid()) list->AddImage(texture->imgui_id(), min, max);
  const bool live_border = output == 1 && stream_is_live(app);
  const float thickness = live_border ? 2.0f : 1.0f;
  // A stroke is centred on its path, so the rectangle grows by half the thickness, 1 for the live
  // border and 0.5 otherwise. This keeps the line mostly off the picture.
  const float out = thickness * 0.5f;
  list->AddRect(ImVec2(min.x - out, min.y - out), ImVec2(max.x + out, max.y + out), live_border ? kRed : kLine, 4.0f,
                0, thickness);

  if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    monitor_double_click(app, output);
  }
  ui::hover_text("Right-click for display, window and mini-window choices");
  // Applies to the next window ImGui begins, so it has to stay right before the popup.
  ImGui::SetNextWindowSizeConstraints(ImVec2(250, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopupContextItem("monitor_menu", ImGuiPopupFlags_MouseButtonRight)) {
    output_menu(app, output);
    ImGui::EndPopup();
  }
}

void output_monitor_panel(App& app, int output, float tile_width) {
  // One snapshot serves the whole tile, so badges and button texts agree within a frame. shown
  // refers into live, which must stay in scope until the card is drawn.
  const LiveState live = app.engine->snapshot();
  const OutputLive& shown = shown_output(live, output);
  const std::string mode_label =
      output_mode_label(app.output_modes[static_cast<size_t>(output)], display_names(app.displays->get()));
  // Both tiles use the same ids inside, such as "picture" and "monitor_menu"; the output number
  // keeps them apart.
  ImGui::PushID(output);
  card(tile_width, kTileStyle, [&](float) {
    // Content width: the tile less its margins and border.
    const float content = tile_width - 18.0f;
    const float left = ImGui::GetCursorScreenPos().x;
    monitor_header(app, output, mode_label, shown, live.brk, content);
    monitor_picture(app, output, content);
    monitor_buttons(app, output, shown, left + content);
  });
  ImGui::PopID();
}

}  // namespace

void monitor_double_click(App& app, int output) {
  if (output == 0) {
    open_projector(app);
  } else if (app.output_modes[1].is_closed()) {
    // Stored directly, without set_output_mode, because the own-display check concerns full screen
    // and not a plain window. The native window opens when output_windows next runs.
    app.output_modes[1] = OutputWindowMode::window();
  }
}

void monitors_row(App& app, float width) {
  // The 12 between the tiles comes off before halving: a width of 812 gives two tiles of 400.
  const float tile = (width - 12.0f) * 0.5f;
  output_monitor_panel(app, 0, tile);
  ImGui::SameLine(0, 12.0f);
  output_monitor_panel(app, 1, tile);
}

}  // namespace vesperine
