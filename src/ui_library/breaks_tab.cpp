// The Breaks & ads tab: the break's texts, countdown, outputs and switches, its ads and its
// music list, and the button that starts or ends it. The break lives in the engine's live
// state: the tab edits a copy each frame and writes it back only when something changed.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <optional>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/file_dialogs.h"
#include "app/theme.h"
#include "audio/audio.h"
#include "model/background.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/row_clipper.h"
#include "ui_kit/widgets.h"
#include "ui_library/break_edits.h"
#include "ui_library/library_tabs.h"

namespace vesperine {
namespace {

void label_on_row(std::string_view text) {
  ImGui::AlignTextToFramePadding();
  kit::text(text, 13.0f, ui::colors::light);
}

void break_countdown_row(BreakScene& copy) {
  label_on_row("Countdown");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(90);
  // AlwaysClamp also holds a number typed after Ctrl+click to the limits, so an entry made here
  // stays within 0 to 120 minutes.
  ImGui::DragFloat("##countdown", &copy.countdown_min, 0.5f, 0.0f, 120.0f, "%.1f min", ImGuiSliderFlags_AlwaysClamp);
  ImGui::SameLine();
  label_on_row("Each ad");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(80);
  ImGui::DragFloat("##ad_seconds", &copy.ad_seconds, 1.0f, 3.0f, 120.0f, "%.0f s", ImGuiSliderFlags_AlwaysClamp);
}

// The two switches are independent: the break can be set to show on both outputs, on one or on
// neither.
void break_where_selector(Where& place) {
  label_on_row("Show on");
  ImGui::SameLine();
  if (ui::chip_button(place.screen, "Church screen")) place.screen = !place.screen;
  kit::log_item("Church screen");
  ImGui::SameLine();
  if (ui::chip_button(place.stream, "Stream")) place.stream = !place.stream;
  kit::log_item("Stream");
}

// A click only notes its row; the list changes once the rows are done. Erasing inside the callback
// would shift the ads that are still to be drawn under indexes already counted.
void break_ad_rows(std::vector<AdItem>& ads, kit::RowHeights& heights) {
  std::optional<size_t> remove, move_up;
  // The music rows also push row numbers and draw a "✕", so this outer name keeps ad 0 and track 0
  // from sharing an ImGui ID.
  ImGui::PushID("ads");
  kit::clipped_rows(ads.size(), heights, [](size_t) -> size_t { return 0; }, [&](size_t i) {
    ImGui::PushID(static_cast<int>(i));
    ImGui::AlignTextToFramePadding();
    kit::text(fmt::format("{}.", i + 1), 13.0f, ui::colors::muted);
    ImGui::SameLine();
    kit::text(ads[i].label(), 13.0f, ui::colors::light);
    // break_ad_row_buttons: "✕" at the right end, "↑" before it on every row but the first
    const float cross = kit::small_button_size("✕").x;
    // The buttons are placed from left to right, so their total width must be known before the
    // first is drawn. The first row has no "↑" and reserves room for the cross alone.
    const float up = i > 0 ? kit::small_button_size("↑").x : 0.0f;
    kit::align_right(i > 0 ? kit::row_width({up, cross}) : cross);
    if (i > 0) {
      if (kit::small_button("↑")) move_up = i;
      ImGui::SameLine();
    }
    if (kit::small_button("✕")) remove = i;
    ImGui::PopID();
  });
  ImGui::PopID();
  apply_ad_row_actions(ads, remove, move_up);
}

// The typed text and the colour are kept in App because they must outlast the frame. The new ad
// goes into the caller's copy of the break, and breaks_tab then sees the difference and stores it.
void new_text_ad_form(App& app, std::vector<AdItem>& ads) {
  kit::Card card(kit::plain_card(10.0f));
  kit::text("New text ad", 13.0f, ui::colors::light, ui::Family::Semi);
  ImGui::SetNextItemWidth(card.inner_width());
  ImGui::InputTextWithHint("##ad_title", "Headline, e.g. Youth camp sign-ups", &app.new_ad_title);
  ImGui::SetNextItemWidth(card.inner_width());
  ImGui::InputTextWithHint("##ad_body", "Details", &app.new_ad_body);
  // add_ad_picker
  label_on_row("Colour");
  ImGui::SameLine();
  // ColorEdit3 works on fractions from 0 to 1, so the stored bytes are converted on the way in and
  // converted back only when the user changes the colour.
  float colour[3] = {app.new_ad_color[0] / 255.0f, app.new_ad_color[1] / 255.0f, app.new_ad_color[2] / 255.0f};
  if (ImGui::ColorEdit3("##ad_colour", colour, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel)) {
    for (int c = 0; c < 3; ++c) {
      // Adding 0.5 before the cast rounds to the nearest byte instead of cutting down: 0.5 gives
      // 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255. The clamp keeps the value within what
      // a byte can hold.
      app.new_ad_color[c] = static_cast<uint8_t>(std::clamp(colour[c], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  }
  ImGui::SameLine();
  if (kit::small_button("Add ad")) {
    // The result can be ignored: with a blank headline add_text_ad leaves the list and both fields
    // untouched, so the user can go on typing.
    add_text_ad(ads, app.new_ad_title, app.new_ad_body, Rgb{app.new_ad_color[0], app.new_ad_color[1], app.new_ad_color[2]});
  }
  ImGui::SameLine();
  // `ads` belongs to this frame's copy and is not handed over, so a file chosen here does not
  // arrive through this list.
  if (kit::small_button("Picture or video…")) open_file_dialog(app, DialogPurpose::BreakAd);
  card.end();
}

// Unlike the ads, the music list is in the library and is edited directly, so a removal here does
// not depend on update_break.
void break_music_rows(App& app) {
  const bool playing = app.engine->audio()->is_playing("music");
  std::optional<size_t> remove;
  ImGui::PushID("music");
  // This is a reference to the live list, not a copy, which is why the removal waits until the
  // last row has been drawn.
  const std::vector<std::string>& playlist = app.library.playlist;
  kit::clipped_rows(playlist.size(), app.library_lists.music_rows, [](size_t) -> size_t { return 0; }, [&](size_t i) {
    ImGui::PushID(static_cast<int>(i));
    ImGui::AlignTextToFramePadding();
    // Both conditions are needed, because `music_track` may still hold a position while nothing is
    // playing. An empty `music_track` equals no row, so no row gets the note.
    kit::text(playing && app.music_track == i ? "♪" : "·", 13.0f, ui::colors::gold);
    ImGui::SameLine();
    kit::text(file_display_name(playlist[i]), 13.0f, ui::colors::light);
    kit::align_right(kit::small_button_size("✕").x);  // break_music_row_button
    if (kit::small_button("✕")) remove = i;
    ImGui::PopID();
  });
  ImGui::PopID();
  // Removing the playing track leaves its music playing to its end.
  if (remove) remove_playlist_entry(app.library.playlist, app.music_track, app.music_next, *remove);
}

}  // namespace

// The order matters: the widgets change `copy`, the copy is compared and stored, and only then is
// the start or end button handled. A click on "Start break now" therefore comes after this frame's
// edits were handed to the engine.
void breaks_tab(App& app) {
  kit::wrapped_hint("A break covers the picture with your message, a countdown and rotating ads, and can play music.");
  ImGui::Dummy(ImVec2(0, 4));
  // `before` must stay untouched while the widgets write to `copy`, since the comparison of the
  // two decides whether anything is stored.
  const BreakScene before = app.engine->snapshot().brk;
  BreakScene copy = before;

  label_on_row("Message");
  // A width of 0 would mean the default width; the smallest negative value makes the field reach
  // the right edge.
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputText("##message", &copy.message);
  label_on_row("Second line");
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputText("##sub", &copy.sub);
  break_countdown_row(copy);
  break_where_selector(copy.place);
  ui::check_box("Play the music list during the break", &copy.music);
  ui::check_box("Mute the microphone on the stream during the break", &copy.mute_mic);
  ui::check_box("Pause the recording during the break", &copy.pause_recording);

  ImGui::Dummy(ImVec2(0, 6));
  ui::section_label("Ads & announcements in rotation");
  break_ad_rows(copy.ads, app.library_lists.ad_rows);
  new_text_ad_form(app, copy.ads);

  ImGui::Dummy(ImVec2(0, 6));
  ui::section_label("Break music");
  break_music_rows(app);
  if (kit::small_button("Add music files…")) open_file_dialog(app, DialogPurpose::BreakMusic);

  // The engine keeps its own on-air state and countdown end, so a break on air keeps running
  // with the new texts and ads.
  if (copy != before) app.engine->update_break(copy);

  ImGui::Dummy(ImVec2(0, 10));
  const float width = ImGui::GetContentRegionAvail().x;
  // The state is read again here, after the possible update, and picks one of the two buttons, so
  // a frame offers either the start or the end of the break.
  if (app.engine->snapshot().brk.show.visible) {
    const bool end = ui::action_button("End break", ui::colors::gold, ui::colors::dark, width, 38);
    kit::log_item("End break");
    if (end) end_break(app);
  } else {
    const bool start = ui::action_button("Start break now", ui::rgb(46, 51, 66), ui::colors::gold, width, 38);
    kit::log_item("Start break now");
    if (start) start_break(app);
  }
}

}  // namespace vesperine
