// The Media tab: adding files, ready-made backgrounds, the way to the Cameras & screens panel,
// and the library's pictures, videos and sounds with what each can be used for.
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "app/file_dialogs.h"
#include "app/theme.h"
#include "model/background.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/row_clipper.h"
#include "ui_kit/swatches.h"
#include "ui_kit/widgets.h"
#include "ui_library/deck.h"
#include "ui_library/library_tabs.h"
#include "ui_library/media_items.h"

namespace vesperine {
namespace {

ImU32 to_u32(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

// The tab's swatches and its picture and video cards all set backgrounds through this function, so
// they use the same target and transition from App.
void set_background(App& app, const Background& background) {
  app.engine->set_background(background, app.click_target, app.transition);
}

void media_add_files_row(App& app) {
  if (ui::action_button("Add files…", ui::colors::gold, ui::colors::dark, 110, 30)) {
    open_file_dialog(app, DialogPurpose::AddMedia);
  }
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ui::hint_label("or drag files onto the window");
}

// One swatch button; true when clicked.
bool swatch(const char* id, ImVec2 size, ImU32 left, ImU32 right, bool bordered) {
  // The position must be read before InvisibleButton, which moves the cursor on. From (100, 50), a
  // 46 by 28 swatch reaches to (146, 78).
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // The button draws nothing itself; it supplies the click and hover for the area that the draw
  // list paints below.
  const bool clicked = ImGui::InvisibleButton(id, size);
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (left == right) {
    list->AddRectFilled(min, max, left, 2.0f);
  } else {
    // The corners run clockwise from the top left, so left, right, right, left makes the colour
    // change from side to side. This call has no rounding, unlike the plain fill.
    list->AddRectFilledMultiColor(min, max, left, right, right, left);
  }
  if (bordered) list->AddRect(min, max, ui::colors::line, 2.0f, 0, 1.0f);
  if (ImGui::IsItemHovered()) {
    // Drawn last so that the gold frame lies over the fill and the thin border. Painting on the
    // draw list adds no item, so the hover test still refers to the button.
    list->AddRect(min, max, ui::colors::gold, 2.0f, 0, 2.0f);
    ImGui::SetTooltip("Use this background");
  }
  return clicked;
}

void background_swatches(App& app) {
  kit::WrapRow row;
  // The counter runs on through both loops, giving each swatch its own ID although the names
  // "gradient" and "colour" repeat. The wrapping row is shared too, so the plain colours follow
  // directly after the gradients.
  int id = 0;
  for (const auto& [first, second] : kGradientSwatches) {
    row.next(46);
    ImGui::PushID(id++);
    if (swatch("gradient", ImVec2(46, 28), to_u32(first), to_u32(second), false)) {
      set_background(app, Background::gradient(first, second));
    }
    ImGui::PopID();
  }
  for (const Rgb& colour : kBackgroundColors) {
    row.next(28);
    ImGui::PushID(id++);
    if (swatch("colour", ImVec2(28, 28), to_u32(colour), to_u32(colour), true)) {
      set_background(app, Background::color(colour));
    }
    ImGui::PopID();
  }
}

// "Show" and "Play": the file becomes a one-slide deck, live at once.
void show_file(App& app, const MediaFile& file) {
  const Slide slide = media_slide(file);
  replace_deck(app, file_display_name(file.path), {slide}, 0);
  // This must come after replace_deck, which clears `live`; set earlier, the mark on the slide
  // would be lost.
  app.deck.live = 0;
  show_slide(app, slide);
}

bool item_button(kit::WrapRow& row, std::string_view label, std::string_view tooltip = {}) {
  row.next(kit::small_button_size(label).x);
  const bool clicked = kit::small_button(label);
  // The hover test refers to the last item, so it has to follow the button directly. A string_view
  // need not end in a zero byte, so the length is passed along, and a percent sign in the text is
  // not read as a format.
  if (!tooltip.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(tooltip.size()), tooltip.data());
  return clicked;
}

// The buttons of one card; true when its "✕" was clicked.
bool media_item_buttons(App& app, const MediaFile& file, float right_x) {
  kit::WrapRow row(right_x);
  switch (file.kind) {
    case MediaKind::Image:
      if (item_button(row, "Show")) show_file(app, file);
      if (item_button(row, "Background")) set_background(app, Background::image(file.path));
      if (item_button(row, "Add to break")) app.engine->add_break_picture(file.path);
      if (item_button(row, "Logo", "Use as the corner logo on the stream")) app.engine->set_logo_image(file.path);
      break;
    case MediaKind::Video:
      if (item_button(row, "Play", "Play full screen with sound")) show_file(app, file);
      if (item_button(row, "Loop background", "Silent looping motion background")) {
        set_background(app, Background::video(file.path));
      }
      if (item_button(row, "Add to break")) app.engine->add_break_video(file.path);
      break;
    case MediaKind::Audio:
      // playlist_position adds the file when it is missing and returns its place, so playing a
      // sound also puts it in the music list. A second click finds the same entry and adds no
      // duplicate.
      if (item_button(row, "Play now")) play_music(app, playlist_position(app.library.playlist, file.path));
      // Only the adding matters here, so the returned position is dropped.
      if (item_button(row, "Add to music list")) playlist_position(app.library.playlist, file.path);
      break;
  }
  // The click is only reported; the caller notes which entry it was, and media_tab erases it
  // later.
  return item_button(row, "✕");
}

// `remove` receives a position in the whole library, not a row of this list, so that the three
// lists can share it.
void media_list(App& app, std::string_view title, MediaKind kind, std::optional<size_t>& remove) {
  ImGui::Dummy(ImVec2(0, 8));
  ui::section_label(title);
  // Maps rows to library positions and is rebuilt each frame. With a picture, a sound and a
  // picture in the library, the pictures are {0, 2}, so row 1 stands for entry 2.
  std::vector<size_t> of_kind;
  for (size_t i = 0; i < app.library.media.size(); ++i) {
    if (app.library.media[i].kind == kind) of_kind.push_back(i);
  }
  if (of_kind.empty()) {
    ui::hint_label("Nothing yet");
    return;
  }
  // Every card of one kind has the same one-line name and the same buttons: one height.
  kit::clipped_rows(
      of_kind.size(), app.library_lists.media_rows[static_cast<size_t>(kind)], [](size_t) -> size_t { return 0; },
      [&](size_t row) {
        const size_t i = of_kind[row];
        const MediaFile file = app.library.media[i];  // a button may change the library
        // The library position is unique across the three lists, while row numbers would repeat in
        // each of them and give their buttons the same IDs.
        ImGui::PushID(static_cast<int>(i));
        kit::CardStyle style = kit::plain_card(10.0f);
        style.margin = ImVec2(8, 6);
        kit::Card card(style);  // media_item_card
        kit::text(file_display_name(file.path), 13.0f, ui::colors::light);
        if (media_item_buttons(app, file, card.right_x())) remove = i;
        card.end();
        ImGui::PopID();
      });
}

}  // namespace

void media_tab(App& app) {
  media_add_files_row(app);
  ImGui::Dummy(ImVec2(0, 6));
  ui::section_label("Backgrounds");
  background_swatches(app);

  ImGui::Dummy(ImVec2(0, 8));
  ui::section_label("Cameras & screen capture");
  kit::wrapped_hint(
      "Cameras, HDMI capture cards and computer screens have their own panel under the monitors, with a live preview.");
  if (ui::action_button("🎥 Open Cameras & screens", ui::rgb(46, 51, 66), ui::colors::gold,
                        ImGui::GetContentRegionAvail().x, 32)) {
    // A click only sets the flag; the panel itself is not drawn from this tab.
    app.sources_open = true;
  }

  // One pending removal serves all three lists and is carried out after the last of them, so the
  // positions collected for drawing stay valid until then.
  std::optional<size_t> remove;
  media_list(app, "Pictures", MediaKind::Image, remove);
  media_list(app, "Videos", MediaKind::Video, remove);
  media_list(app, "Music & sounds", MediaKind::Audio, remove);
  // Only the library entry goes: the music list, break ads and outputs keep the file.
  if (remove && *remove < app.library.media.size()) {
    // The position was noted during drawing, when a card's button may also have changed the
    // library, hence the range check before erasing.
    app.library.media.erase(app.library.media.begin() + static_cast<std::ptrdiff_t>(*remove));
  }
}

}  // namespace vesperine
