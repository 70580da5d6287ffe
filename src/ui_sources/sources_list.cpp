// The Cameras & screens panel: the preview column on the left and, on the right, the sources
// found (cameras, screens and windows, library pictures and videos) and what is on air now.
#include <imgui.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "capture/screen_access.h"
#include "media/capture_inputs.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_sources/fix_cards.h"
#include "ui_sources/source_preview.h"
#include "ui_sources/source_tile.h"
#include "ui_sources/sources_panel.h"
#include "ui_sources/sources_rules.h"

namespace vesperine {

namespace {

constexpr float kCellLabel = 12.0f;
// Library pictures keep a still each while the panel shows them; beyond this many, the stills
// of pictures no longer in the library are dropped.
constexpr size_t kMaxStills = 48;

// One tile to draw: what it selects when clicked, and the name written under it.
struct Cell {
  Background source;
  std::string label;
};

// Lays the cells out two to a row and writes to `clicked` only on a click, so the sections can
// share one variable without erasing each other's result. A list 410 wide gives tiles of 200 by
// 112.5.
void tile_grid(App& app, const LiveState& live, const std::vector<Cell>& cells, float width,
               std::optional<Background>& clicked) {
  const float w = tile_width(width);
  const float h = w * 9.0f / 16.0f;
  for (size_t i = 0; i < cells.size(); ++i) {
    // Odd cells join the row of the cell before them. The gap of 10 is the one tile_width
    // subtracts; changing one without the other misaligns the right edge.
    if (i % 2 == 1) ImGui::SameLine(0, 10.0f);
    // Every tile button has the same label "##tile", so the index tells them apart. The sections
    // push an ID of their own around the grid, because each grid starts again at 0.
    ImGui::PushID(static_cast<int>(i));
    // The group makes tile and name a single item; without it SameLine would put the next tile
    // beside the name instead of beside the tile.
    ImGui::BeginGroup();
    const bool selected = app.preview_source && *app.preview_source == cells[i].source;
    if (source_tile(app, live, cells[i].source, false, selected, w, h)) clicked = cells[i].source;
    ui::record_item("tile:", cells[i].label);
    if (ui::ellipsis_label(cells[i].label, w, ui::Family::Proportional, kCellLabel, ui::colors::light)) {
      ui::hover_text(cells[i].label);
    }
    ImGui::EndGroup();
    ImGui::PopID();
  }
}

std::vector<Cell> device_cells(const std::vector<CaptureDevice>& devices, bool screens) {
  std::vector<Cell> cells;
  for (const CaptureDevice& device : devices) {
    if (device.is_screen == screens) cells.push_back({Background::camera(device.id), device.label});
  }
  return cells;
}

void find_sources_button(App& app) {
  // Only a scan started by hand disables the button. The automatic ones leave it as it is, so it
  // does not flip to "Looking…" every few seconds.
  const bool looking = app.device_scan_rx && app.manual_scan;
  ImGui::BeginDisabled(looking);
  const bool clicked = ui::text_button(looking ? "Looking\u2026" : "Find cameras & screens");
  ImGui::EndDisabled();
  ui::record_item("find_sources");
  ui::hover_text(
      "Vesperine also checks by itself every few seconds while this tab is open, so a camera you plug in shows up "
      "on its own");
  if (clicked) start_device_scan(app, true);
}

void section_title(std::string_view title) {
  ui::vspace(4.0f);
  ui::section_label(title);
}

// Shows the first case that applies: tiles, then stalled cameras, then the search text, then the
// hint. Stalled cameras are therefore mentioned only while no camera has been found.
void cameras_section(App& app, const LiveState& live, float width, std::optional<Background>& clicked) {
  ImGui::PushID("cameras");
  section_title("Cameras & capture cards");
  const std::vector<Cell> cells = device_cells(app.capture_devices, false);
  if (!cells.empty()) {
    tile_grid(app, live, cells, width, clicked);
  } else if (!app.stuck_cameras.empty()) {
    const std::string names = stalled_names(app.stuck_cameras);
    if (usb_card_needed(app.stuck_cameras, app.camera_restarts, app.camera_fix_needed)) {
      ui::Box box(ui::warning_box_style());
      usb_camera_card(app, names);
    } else {
      ui::wrapped_hint("Starting " + names + "\u2026");
    }
  } else if (!app.devices_scanned && app.device_scan_rx) {
    ui::hint_label("Looking for cameras\u2026");
  } else {
    ui::wrapped_hint("No cameras found yet. Plug one in and it shows up here by itself.");
  }
  ImGui::PopID();
}

void screen_capture_row(App& app) {
  if (ui::action_button("Choose screen or window\u2026", ui::colors::gold, ui::colors::dark, 0, 30)) {
    open_capture_chooser(app);
  }
  ui::hover_text("Pick a whole display or a single app window to show");
  ImGui::SameLine();
  // The check box edits this local copy, and the setting is written only in a frame where the box
  // changes.
  bool pointer = show_mouse_pointer();
  ImGui::AlignTextToFramePadding();
  if (ui::check_box("Show mouse pointer", &pointer)) set_show_mouse_pointer(pointer);
  ui::hover_text("Applies the next time a screen starts; press Try again to apply now");
}

void screens_section(App& app, const LiveState& live, float width, std::optional<Background>& clicked) {
  ImGui::PushID("screens");
  section_title("Screen capture");
  // The permission card is added above the row and does not replace it, so the chooser and any
  // screens already found stay reachable.
  if (!screen_access_allowed()) {
    ui::Box box(ui::warning_box_style());
    screen_permission_fix(app);
  }
  screen_capture_row(app);
  const std::vector<Cell> cells = device_cells(app.capture_devices, true);
  if (cells.empty()) {
    ui::wrapped_hint("Shows a computer screen, for example slides from a laptop or a website.");
  } else {
    tile_grid(app, live, cells, width, clicked);
  }
  ImGui::PopID();
}

void media_section(App& app, const LiveState& live, float width, std::optional<Background>& clicked) {
  ImGui::PushID("media");
  section_title("Pictures & videos");
  std::vector<Cell> cells;
  for (const MediaFile& file : app.library.media) {
    // Audio files have nothing to preview. If the library holds nothing else, the cells stay empty
    // and the hint appears.
    if (file.kind == MediaKind::Audio) continue;
    cells.push_back({file.kind == MediaKind::Video ? Background::video(file.path) : Background::image(file.path),
                     file_display_name(file.path)});
  }
  if (cells.empty()) {
    ui::wrapped_hint("Add pictures and videos in the Media tab on the left.");
  } else {
    tile_grid(app, live, cells, width, clicked);
  }
  ImGui::PopID();
}

// One line of the on-air list; the button appears only when the output has a second picture.
// `live` is a snapshot taken before the click, so this row still shows the old state for the rest
// of the frame.
void back_to_one_picture_row(App& app, const LiveState& live, std::string_view name, int index) {
  const OutputLive& output = live.outputs[static_cast<size_t>(index)];
  // With two outputs both rows can hold a button of the same name; the index keeps their IDs
  // distinct.
  ImGui::PushID(index);
  ImGui::AlignTextToFramePadding();
  ui::text_label(ui::Family::Proportional, 12.5f, ui::colors::muted, std::string(name) + ":");
  ImGui::SameLine();
  ui::text_label(ui::Family::Proportional, 12.5f, ui::colors::light, on_air_text(output));
  if (output.pip) {
    ImGui::SameLine();
    if (ui::text_button("Back to one picture")) app.engine->clear_output_pip(live.mirror, index);
    ui::record_item("back_to_one_picture:", name);
  }
  ImGui::PopID();
}

void on_air_now(App& app, const LiveState& live) {
  ui::vspace(8.0f);
  ui::section_label("On air now");
  // In mirror mode output 0 stands for both, the same reading tile_badge uses.
  if (live.mirror) {
    back_to_one_picture_row(app, live, "Screen & stream", 0);
  } else {
    back_to_one_picture_row(app, live, "Church screen", 0);
    back_to_one_picture_row(app, live, "Stream", 1);
  }
}

// Keeps the stills of pictures bounded: those no longer in the library go first.
void prune_stills(App& app) {
  const size_t stills = static_cast<size_t>(std::count_if(app.source_thumbs.begin(), app.source_thumbs.end(),
                                                          [](const auto& entry) { return entry.first.starts_with("img:"); }));
  // Camera and video textures do not count towards the limit. Pictures still in the library are
  // kept even above it: with 60 in the library and 65 stills, the 5 strangers go and 60 remain.
  if (stills <= kMaxStills) return;
  std::erase_if(app.source_thumbs, [&](const auto& entry) {
    if (!entry.first.starts_with("img:")) return false;
    // Cuts the four characters of "img:" to get back the path. The view points into the map's key,
    // which stays alive for the length of this test.
    const std::string_view path = std::string_view(entry.first).substr(4);
    return std::none_of(app.library.media.begin(), app.library.media.end(),
                        [&](const MediaFile& file) { return file.path == path; });
  });
}

}  // namespace

void sources_list(App& app, float width) {
  // One snapshot serves the whole column, so the badges on the tiles and the rows under "On air
  // now" agree within a frame.
  const LiveState live = app.engine->snapshot();
  ui::heading_label("Sources");
  ImGui::SameLine();
  find_sources_button(app);
  std::optional<Background> clicked;
  cameras_section(app, live, width, clicked);
  screens_section(app, live, width, clicked);
  media_section(app, live, width, clicked);
  // Applied after all three sections are drawn, so every tile in this frame is compared with the
  // same selection; the gold border moves on the next frame.
  if (clicked) app.preview_source = std::move(clicked);  // the outputs stay as they are
  on_air_now(app, live);
  prune_stills(app);
}

void sources_panel(float left_width, App& app, float right_width) {
  {
    ui::Column left(left_width);
    preview_column(app);
  }
  ImGui::SameLine(0, 12.0f);
  ui::Column right(right_width);
  sources_list(app, right_width);
}

}  // namespace vesperine
