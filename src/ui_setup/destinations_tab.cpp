// "Where to stream": the preset buttons that add a destination, one card per destination
// (switch, name, server, masked stream key, connection check) and the upload estimate.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/theme.h"
#include "stream/destinations.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_setup/destination_check.h"
#include "ui_setup/destination_edits.h"
#include "ui_setup/setup_tabs.h"

namespace vesperine {
namespace {

constexpr float kLabelSize = 12.5f;

ImU32 to_u32(const std::array<uint8_t, 3>& c) { return IM_COL32(c[0], c[1], c[2], 255); }

// Adds the same lift to red, green and blue, each stopping at full, and leaves alpha alone: with a
// lift of 0.10, 0.5 becomes 0.6 and 0.95 becomes 1.0.
ImU32 lighter(ImU32 colour, float lift) {
  ImVec4 v = ImGui::ColorConvertU32ToFloat4(colour);
  v.x = std::min(1.0f, v.x + lift);
  v.y = std::min(1.0f, v.y + lift);
  v.z = std::min(1.0f, v.z + lift);
  return ImGui::ColorConvertFloat4ToU32(v);
}

ImU32 to_u32(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

// A pill in the service's own colour, its text readable on it.
bool preset_button(const ServicePreset& preset) {
  const std::string label(preset.name);
  const ui::ButtonColours colours = preset_button_colours(preset);
  const ImU32 fill = to_u32(colours.fill);
  ImGui::PushFont(ui::font(ui::Family::Semi, 13.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14.0f);
  // Without an outline the border is 0 wide, so the fallback border colour below is not seen.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, colours.outline ? 1.0f : 0.0f);
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, lighter(fill, 0.10f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, lighter(fill, 0.06f));
  ImGui::PushStyleColor(ImGuiCol_Text, to_u32(colours.text));
  ImGui::PushStyleColor(ImGuiCol_Border, to_u32(colours.outline.value_or(colours.fill)));
  const bool clicked = ImGui::Button(label.c_str(), ImVec2(0, kit::kSmallButtonHeight));
  kit::log_item(label);
  // The counts must match the pushes above, or the style would leak into whatever is drawn next.
  ImGui::PopStyleColor(5);
  ImGui::PopStyleVar(2);
  ImGui::PopFont();
  return clicked;
}

// The row needs a button's width before it is drawn. Font, size and padding have to be the ones
// preset_button uses; the huge maximum width and the wrap width of 0 measure the label as one
// line.
float preset_button_width(const ServicePreset& preset) {
  const std::string label(preset.name);
  const float text = ui::font(ui::Family::Semi, 13.0f)->CalcTextSizeA(13.0f, 1e9f, 0.0f, label.c_str()).x;
  return text + ImGui::GetStyle().FramePadding.x * 2;
}

void service_preset_buttons(App& app) {
  kit::WrapRow row;
  for (const ServicePreset& preset : service_presets()) {
    row.next(preset_button_width(preset));
    if (preset_button(preset)) {
      // The name is numbered from the list as it is before the push, and the new card is drawn in
      // this same frame, since the loop over the cards comes later.
      app.settings.destinations.push_back(new_destination(preset, app.settings.destinations));
    }
  }
}

void row_label(std::string_view text) {
  ImGui::AlignTextToFramePadding();
  kit::text(text, kLabelSize, ui::colors::muted);
  ImGui::SameLine();
}

// What was pressed or typed while a card was drawn. where_to_stream_tab acts on it once the card
// is finished, when no reference into the list is held any more.
struct CardClicks {
  bool remove = false;
  bool check = false;
  bool edited = false;  // the server or the stream key was typed in
};

void destination_row(Destination& d, const ServicePreset& preset, const kit::Card& card, CardClicks& clicks) {
  ui::check_box("##enabled", &d.enabled);
  ImGui::SameLine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float line = ImGui::GetFrameHeight();
  // The dummy takes up the dot's place in the row, as shapes put in the draw list take none; the
  // position is read before it moves the cursor. A centre 5 from the left and a radius of 5 fill
  // its width of 10.
  ImGui::Dummy(ImVec2(10, line));
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + 5, at.y + line * 0.5f), 5.0f, to_u32(preset.colour));
  ImGui::SameLine();
  ImGui::PushFont(ui::font(ui::Family::Semi, 15.0f));
  ImGui::SetNextItemWidth(180);
  ImGui::InputText("##name", &d.name);
  ImGui::PopFont();
  // destination_row_buttons, from the right: "Remove", then "Check connection"
  const float check_w = kit::small_button_size("Check connection").x;
  const float remove_w = kit::small_button_size("Remove").x;
  kit::align_right(kit::row_width({check_w, remove_w}), card.right_x());
  if (kit::small_button("Check connection")) clicks.check = true;
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("Tests that this computer can reach the platform's server. Nothing is broadcast.");
  }
  ImGui::SameLine();
  if (kit::small_button("Remove")) clicks.remove = true;
}

// Whether the address was typed in.
bool server_url_field(Destination& d, const ServicePreset& preset, const kit::Card& card) {
  row_label("Server");
  // Plain text while a fixed address is untouched. Typing it back exactly as in the preset brings
  // the text back.
  if (preset.server_fixed && d.server == preset.server) {
    ImGui::AlignTextToFramePadding();
    kit::text(d.server, kLabelSize, ui::colors::light);
    ImGui::SameLine();
    // The added blank makes the address differ from the preset's. check_target trims it off, so a
    // check still contacts the same server, and a result already shown may stay.
    if (kit::small_button("Change")) d.server += ' ';  // from the next frame on, the field shows
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Only change this if the platform shows a different address");
    return false;
  }
  ImGui::SetNextItemWidth(std::max(40.0f, card.right_x() - ImGui::GetCursorScreenPos().x));
  return ImGui::InputTextWithHint("##server", "rtmp://… or rtmps://…", &d.server);
}

// Whether the key was typed in.
bool stream_key_field(App& app, Destination& d, size_t index, const kit::Card& card) {
  row_label("Stream key");
  // Read once, before the toggle: a click changes the masking from the next frame on.
  const bool shown = app.shown_key == index;
  const char* toggle = shown ? "Hide" : "Show";
  const float toggle_w = kit::small_button_size(toggle).x;
  // With 400 left in the row, a toggle 50 wide and a spacing of 8, the field gets 342.
  const float field_w = card.right_x() - ImGui::GetCursorScreenPos().x - toggle_w - ImGui::GetStyle().ItemSpacing.x;
  // stream_key_body: the field (masked unless this key is the one shown), then the toggle
  ImGui::SetNextItemWidth(std::max(40.0f, field_w));
  const bool edited = ImGui::InputTextWithHint("##key", "paste the key here", &d.key, shown ? 0 : ImGuiInputTextFlags_Password);
  ImGui::SameLine();
  if (kit::small_button(toggle)) {
    if (shown) {
      app.shown_key.reset();
    } else {
      app.shown_key = index;  // showing one key hides any other
    }
  }
  return edited;
}

CardClicks destination_list(App& app, size_t index, const std::optional<DestinationCheck>& check) {
  Destination& d = app.settings.destinations[index];
  const ServicePreset& preset = service_preset(d.service);
  CardClicks clicks;
  kit::Card card(kit::plain_card(10.0f));
  destination_row(d, preset, card, clicks);
  clicks.edited = server_url_field(d, preset, card);
  // Not ||, which would skip drawing the key field in a frame where the server was edited.
  clicks.edited |= stream_key_field(app, d, index, card);
  kit::wrapped_text(preset.help, kLabelSize, ui::colors::light);
  kit::wrapped_text(preset.note, 12.0f, ui::colors::muted);
  if (check) {
    const ImU32 colour = check->checking ? ui::colors::muted : check->ok ? ui::rgb(61, 214, 140) : ui::colors::live_red;
    kit::wrapped_text(check_line(*check), 12.0f, colour);
  }
  if (const auto warning = stream_key_warning(d)) {
    kit::wrapped_text(*warning, 12.0f, ui::colors::live_red);
  }
  if (const auto warning = bitrate_warning(preset, app.settings.bitrate_kbps)) {
    kit::wrapped_text(*warning, 12.0f, ui::colors::gold);
  }
  card.end();
  return clicks;
}

}  // namespace

void where_to_stream_tab(App& app) {
  kit::wrapped_hint("Switch on every place you want to go live. Vesperine sends one picture to all of them at the same time.");
  ImGui::Dummy(ImVec2(0, 4));
  ui::section_label("Add a destination");
  service_preset_buttons(app);
  ImGui::Dummy(ImVec2(0, 8));

  if (app.settings.destinations.empty()) {
    kit::Card card(kit::plain_card(10.0f));
    kit::text("No destinations yet", 14.0f, ui::colors::light, ui::Family::Semi);
    kit::wrapped_hint("Click YouTube or Facebook above, then paste the stream key from that site.");
    card.end();
  }
  std::optional<size_t> remove;
  for (size_t i = 0; i < app.settings.destinations.size(); ++i) {
    std::optional<DestinationCheck> check;
    if (const auto found = app.destination_checks.find(i); found != app.destination_checks.end()) check = found->second;
    // The widgets have the same labels on every card, so the index keeps their ImGui IDs apart.
    ImGui::PushID(static_cast<int>(i));
    const CardClicks clicks = destination_list(app, i, check);
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0, 4));
    // A check said something about the address as it was: not shown beside another one.
    if (clicks.edited) forget_destination_check(app, i);
    // Comes after the forgetting above, which would otherwise erase the entry just started if both
    // fell in one frame.
    if (clicks.check) start_destination_check(app, i);
    // Only noted here: erasing inside the loop would move the later destinations to other indices
    // while the cards are being drawn.
    if (clicks.remove) remove = i;
  }
  if (remove) {
    app.settings.destinations.erase(app.settings.destinations.begin() + static_cast<std::ptrdiff_t>(*remove));
    // Checks and the shown key are held by index, and the removal moved each later destination
    // down by one: with 1 removed, 2 becomes 1.
    forget_destination_checks(app);
    app.shown_key.reset();
  }

  ImGui::Dummy(ImVec2(0, 6));
  // Counted after the removal, so the estimate leaves out a destination removed in this frame.
  const size_t usable = usable_destination_count(app.settings.destinations);
  kit::wrapped_hint(upload_summary(app.settings.bitrate_kbps, usable));
  if (usable >= 3) {
    kit::wrapped_hint("Tip: with a slow connection, send one stream to Restream and let it copy to the other platforms.");
  }
}

}  // namespace vesperine
