// The per-frame update of the main window: bring the newest output pictures to the screen,
// collect what background jobs produced, save now and then, handle the keys, tell the engine
// which sources the previews want, lay out the panels and windows, and pace the next frame.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "app/actions.h"
#include "app/app.h"
#include "app/main_panels.h"
#include "app/fonts.h"
#include "app/keys.h"
#include "app/panel_layout.h"
#include "app/quitting.h"
#include "app/right_column.h"
#include "app/theme.h"
#include "audio/audio.h"
#include "capture/screen_access.h"
#include "media/media.h"
#include "media/source_keys.h"
#include "model/library.h"
#include "ui_library/library_column.h"
#include "ui_library/panel_jobs.h"
#include "ui_outputs/panels.h"
#include "ui_setup/destination_check.h"
#include "ui_setup/setup_window.h"
#include "ui_sound/top_bar_sound.h"
#include "ui_sources/sources_panel.h"
#include "util/time.h"
#include "util/wording.h"

namespace vesperine {

namespace {

constexpr double kAutosaveSeconds = 20.0;
constexpr size_t kMaxInputDevices = 64;
const ImU32 kBarFill = ui::rgb(17, 19, 25);

// Each monitor gets the output picture at the size it shows it, and each open output window
// the full picture; pictures are remade only for a new frame and uploaded only when they differ.
void upload_output_frames(App& app) {
  const OutputFrames frames = app.engine->frames();
  app.last_serial = frames.serial;
  const auto upload = [&](ShownPicture& picture, const SharedFrame& frame, const PlateRows& known, int width,
                          std::unique_ptr<GlTexture>& texture) {
    // A frame of another size is a size change in progress: the old picture stays.
    if (!frame) return;
    // The callback runs only when there are pixels to upload, and the texture is made there. It
    // therefore stays null until the first picture arrives, which is what request_next_frames
    // looks for.
    picture.update(frames.serial, frame, known, frames.width, frames.height, width,
                   [&](const uint8_t* rgba, int w, int h, const GlTexture::Part& changed) {
                     if (!texture) texture = std::make_unique<GlTexture>();
                     texture->upload(rgba, w, h, &changed);
                   });
  };
  const std::array<const SharedFrame*, 2> pictures{&frames.screen, &frames.stream};
  const std::array<const PlateRows*, 2> known{&frames.screen_rows, &frames.stream_rows};
  const std::array<std::unique_ptr<GlTexture>*, 2> full{&app.screen_texture, &app.stream_texture};
  for (size_t i = 0; i < 2; ++i) {
    upload(app.monitor_pictures[i], *pictures[i], *known[i], app.monitor_widths[i], app.monitor_textures[i]);
    // Closing an output window drops both its texture and the record of what it last showed. When
    // it opens again it starts from nothing, and the null texture makes request_next_frames ask
    // for the frame that fills it.
    if (app.output_modes[i].is_closed()) {
      full[i]->reset();
      app.window_pictures[i].reset();
    } else {
      upload(app.window_pictures[i], *pictures[i], *known[i], static_cast<int>(frames.width), *full[i]);
    }
  }
}

// Keeps break music going from track to track and stops it when no file will play. A track that
// lasted less than a second counts as a failure, and a longer one sets the count back to 0. With
// three files that each end after 0.2 s, the first two failures move on to the next track; the
// third reaches the playlist's size, shows the toast and starts nothing more. An empty playlist
// gives up after one failure.
void collect_finished_sounds(App& app) {
  for (const FinishedSound& sound : app.engine->audio()->take_finished()) {
    if (sound.key != "music") continue;
    app.music_failures = sound.seconds >= 1.0 ? 0 : app.music_failures + 1;
    if (app.music_failures >= std::max<size_t>(app.library.playlist.size(), 1)) {
      app.music_failures = 0;
      push_toast(app, "Couldn't play the break music. Check the music files are still on this computer.", true);
    } else if (app.music_track) {
      play_music(app, *app.music_track + 1);
    } else if (app.music_next) {
      play_music(app, *app.music_next);
    }
  }
}

// Devices are matched by id, so a camera whose label changed is not new. Screens and windows are
// left out, because only cameras are announced as connected.
std::vector<CaptureDevice> new_cameras(const std::vector<CaptureDevice>& devices,
                                       const std::vector<CaptureDevice>& previous) {
  std::vector<CaptureDevice> added;
  for (const CaptureDevice& d : devices) {
    if (d.is_screen) continue;
    const bool known = std::any_of(previous.begin(), previous.end(), [&](const auto& p) { return p.id == d.id; });
    if (!known) added.push_back(d);
  }
  return added;
}

// Takes the result of a device scan, if one is running. While it is pending, another frame is
// asked for in 150 ms, since nothing else may redraw the window by then. A channel closed without
// a result ends the scan and leaves the known devices as they were.
void collect_device_scan(App& app) {
  if (!app.device_scan_rx) return;
  RecvStatus status;
  auto result = app.device_scan_rx->try_recv(&status);
  if (!result) {
    if (status == RecvStatus::Closed) {
      app.device_scan_rx.reset();
    } else {
      app.host->repaint()->request_after(0.150, now_s());
    }
    return;
  }
  app.device_scan_rx.reset();
  for (const CameraFailure& failure : result->failures) {
    if (failure.needs_fix) {
      app.camera_fix_needed = true;
    } else {
      uint8_t& count = app.camera_restarts[failure.key];
      // The count stops at 255, because one more would wrap the uint8_t round to 0 and the camera
      // would look as if it had never failed.
      if (count < 255) ++count;
    }
  }
  app.stuck_cameras = result->stalled;
  std::vector<CaptureDevice> merged = result->devices;
  // The scan's list replaces capture_devices as a whole, so windows picked in the chooser that it
  // doesn't contain are added back here. Without this they would vanish from the sources at the
  // next scan.
  for (const CaptureDevice& picked : app.picked_windows) {
    const bool present = std::any_of(merged.begin(), merged.end(), [&](const auto& d) { return d.id == picked.id; });
    if (!present) merged.push_back(picked);
  }
  // The comparison has to come before the new list is moved into capture_devices; afterwards both
  // lists would be the same and no camera would count as new. The two flags are also read here,
  // before they are overwritten.
  const std::vector<CaptureDevice> added = new_cameras(merged, app.capture_devices);
  const bool scanned_before = app.devices_scanned;
  const bool manual = app.manual_scan;
  app.manual_scan = false;
  app.capture_devices = std::move(merged);
  app.devices_scanned = true;
  // A camera counts as new on the first scan, and again when it returns after being absent from
  // one. Each time, the source held under its key is closed.
  for (const CaptureDevice& camera : added) app.engine->media().close_source("c:" + camera.id);
  const size_t cameras = static_cast<size_t>(std::count_if(
      app.capture_devices.begin(), app.capture_devices.end(), [](const auto& d) { return !d.is_screen; }));
  // A scan the operator didn't ask for speaks up only about cameras that appeared after the first
  // scan, so those present at start cause no toast. A manual scan answers with the number found or
  // with the advice below. When it finds none but some cameras are stalled, neither toast is
  // shown.
  if (!manual) {
    if (scanned_before && !added.empty()) {
      std::vector<std::string> labels;
      for (const auto& d : added) labels.push_back(d.label);
      push_toast(app, fmt::format("{}: {}", one_or_many(labels.size(), "Camera connected", "Cameras connected"),
                                  join_names(labels)),
                 false);
    }
  } else if (cameras == 0 && app.stuck_cameras.empty()) {
    push_toast(app,
               "No cameras found. Check the cable and close other apps that use the camera. Vesperine "
               "keeps looking while this tab is open.",
               true);
  } else if (cameras > 0) {
    push_toast(app, "Found " + count_of(cameras, "camera", "cameras"), false);
  }
}

void collect_device_lists(App& app) {
  if (!app.device_lists_rx) return;
  if (auto lists = app.device_lists_rx->try_recv()) {
    app.input_devices = std::move(lists->inputs);
    app.output_devices = std::move(lists->outputs);
    app.device_lists_rx.reset();
  }
}

// Gives the key under which the media side knows a background's moving picture. Backgrounds other
// than videos and cameras have none and give nullopt, so they are neither requested nor given a
// live thumbnail.
std::optional<std::string> preview_key(const std::optional<Background>& source) {
  if (!source) return std::nullopt;
  if (const auto* video = std::get_if<Background::Video>(&source->value)) {
    return video_source_key(video->path, 1, 0);
  }
  if (const auto* camera = std::get_if<Background::Camera>(&source->value)) return "c:" + camera->id;
  return std::nullopt;
}

bool is_screen_id(const std::string& id) { return id.starts_with("screen:") || id.starts_with("window:"); }

// Lists the sources to decode for the sources panel: every device there, plus the previewed one,
// which may be a video or a device no longer in the list. With the panel closed, or in screenshot
// mode, the result is empty. Screens and windows are requested only once the system allows screen
// access. The selected source is passed on in every case, even when nothing is wanted.
WantedSources preview_requests(App& app) {
  WantedSources wanted;
  if (app.sources_open && !app.screenshot_path) {
    const bool access = screen_access_allowed();
    for (const CaptureDevice& d : app.capture_devices) {
      if (access || !d.is_screen) wanted["c:" + d.id] = 0;
    }
    if (app.preview_source) {
      if (const auto* camera = std::get_if<Background::Camera>(&app.preview_source->value)) {
        // The previewed background holds only an id, not the is_screen flag of a CaptureDevice, so
        // the id's prefix has to tell a screen or window from a camera.
        if (access || !is_screen_id(camera->id)) wanted["c:" + camera->id] = 0;
      } else if (auto key = preview_key(app.preview_source)) {
        wanted[*key] = 0;
      }
    }
  }
  app.engine->media().set_selected_source(preview_key(app.preview_source));
  return wanted;
}

// Copies the newest frame of each wanted source into its thumbnail. As long as anything is wanted
// it asks for another frame in 33 ms, about 30 a second; once the panel closes, that stops by
// itself.
void update_thumbnails(App& app, const WantedSources& wanted) {
  if (wanted.empty()) return;
  app.host->repaint()->request_after(0.033, now_s());
  const std::optional<std::string> selected = preview_key(app.preview_source);
  for (const auto& [key, flags] : wanted) {
    const CaptureFramePtr frame = app.engine->media().latest_frame(key);
    if (!frame) continue;
    const bool big = selected && *selected == key;
    // The selected source has an entry of its own, because its picture is made at another size.
    // Sharing one entry would let the serial check below keep the wrong size after the selection
    // changes.
    const std::string thumb_key = big ? "big:" + key : key;
    Thumbnail& thumb = app.source_thumbs[thumb_key];
    // A frame already shown is not scaled and uploaded again, so a slow camera costs little at
    // this redraw rate.
    if (thumb.texture && thumb.frame_serial == frame->serial) continue;
    const Thumb picture = frame_thumbnail(*frame, big ? 2 : 4);
    if (picture.width == 0 || picture.height == 0) continue;
    if (!thumb.texture) thumb.texture = std::make_unique<GlTexture>();
    thumb.texture->upload(picture.rgba.data(), static_cast<int>(picture.width), static_cast<int>(picture.height));
    thumb.frame_serial = frame->serial;
  }
}

}  // namespace

// Lays out the window: bars at the top and bottom, the library at the left, the graphics column at
// the right and the central panel in what remains. In a 1280 by 720 work area the columns are 720
// - 62 - 28 = 630 high, and with both side columns 320 wide the centre gets 640. The max calls
// keep sizes from going negative in a very small window.
void draw_panels(App& app) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 origin = vp->WorkPos;
  const ImVec2 size = vp->WorkSize;
  constexpr float kTopHeight = 62.0f, kStatusHeight = 28.0f;
  panel_window("top", origin, ImVec2(size.x, kTopHeight), {ImVec2(10, 4), kBarFill}, [&] { top_bar(app, top_bar_sound); });
  panel_window("status", ImVec2(origin.x, origin.y + size.y - kStatusHeight), ImVec2(size.x, kStatusHeight),
               {ImVec2(10, 2), kBarFill}, [&] { status_bar(app); });
  const float top = origin.y + kTopHeight;
  const float height = std::max(0.0f, size.y - kTopHeight - kStatusHeight);
  float left = origin.x;
  if (app.library_visible) {
    panel_window("library", ImVec2(left, top), ImVec2(app.library_width, height), {ImVec2(12, 12), ui::colors::panel},
                 [&] { library_column(app); });
    // The splitter returns the x of the dragged edge, so subtracting the panel's left side gives
    // its width. The central panel below starts at the new edge in this same frame.
    app.library_width = std::clamp(column_splitter("library_edge", left + app.library_width, top, height) - left,
                                   320.0f, 520.0f);
    left += app.library_width;
  }
  const float right_x = origin.x + size.x - app.right_width;
  panel_window("graphics", ImVec2(right_x, top), ImVec2(app.right_width, height), {ImVec2(12, 12), ui::colors::panel},
               [&] { right_column(app); });
  // Here the width is measured back from the window's right side. At a window width of 1280, an
  // edge dragged to x = 900 gives 380, and one dragged to 700 gives 580, which is held at 480. The
  // new width takes effect in the next frame, because right_x is already fixed.
  app.right_width = std::clamp(origin.x + size.x - column_splitter("graphics_edge", right_x, top, height), 320.0f,
                               480.0f);
  panel_window("central", ImVec2(left, top), ImVec2(std::max(0.0f, right_x - left), height),
               {ImVec2(12, 12), kBarFill}, [&] { central_panel(app, sources_area); });
}

namespace {

// Draws a whole floating window, its end included, so callers must not call ImGui::End themselves.
// The body runs only when the window is visible, but End is called either way, as ImGui requires.
// The default size applies when the window first appears; after that the operator's size holds
// until the program ends, since NoSavedSettings keeps it out of ImGui's settings file.
template <class Body>
bool begin_floating_window(const char* title, float title_size, ImVec2 default_size, float min_w, float max_w,
                           bool* open, Body&& body) {
  ImGui::SetNextWindowSize(default_size, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints(ImVec2(min_w, 0), ImVec2(max_w, 1e9f));
  // The heading font is pushed around the whole window (its title uses it) and the default
  // font inside it: a font pushed before Begin and popped after it would pop the new window's
  // texture instead of its own, and the window's first text would then fail ImGui's check.
  ImGui::PushFont(ui::font(ui::Family::Heading, title_size));
  const bool visible =
      begin_opaque_window(title, open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  ImGui::PushFont(ImGui::GetIO().FontDefault);
  if (visible) body();
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopFont();
  return visible;
}

void draw_setup_window(App& app) {
  if (!app.setup_open) return;
  bool open = true;
  begin_floating_window("Stream setup", 20, ImVec2(640, 620), 560, 840, &open, [&] { setup_window(app); });
  // Closing the window saves the setup at once, without waiting for the autosave.
  if (!open) {
    app.setup_open = false;
    save_now(app);
  }
}

// The editor is moved out of the app before drawing and NotOpen is left in its place, so it closes
// unless the last branch puts it back. Saving comes before removing, and either one closes the
// editor. Closing the window without them drops the working copy.
void draw_slide_editor(App& app) {
  if (app.editor.mode == SlideEditorMode::NotOpen) return;
  SlideEditor editor = std::move(app.editor);
  app.editor = SlideEditor{};
  SlideEditorFlags flags;
  bool open = true;
  begin_floating_window("Edit slides", 19, ImVec2(520, 560), 0, 1e9f, &open,
                        [&] { slide_editor_window(editor, flags); });
  if (!open) flags.keep_open = false;
  if (flags.save) {
    size_t index = editor.index;
    // The index is checked again because the library may have changed while the editor was open. A
    // song whose place is gone is appended, not lost: with three songs left and index 5, it
    // becomes the song at index 3.
    if (editor.mode == SlideEditorMode::EditItem && index < app.library.songs.size()) {
      app.library.songs[index] = editor.item;
    } else {
      app.library.songs.push_back(editor.item);
      index = app.library.songs.size() - 1;
    }
    app.library_lists.songs.songs_changed();
    // The deck is rebuilt from the saved text. The live mark is cleared because it is an index
    // into the old slides and could now point at a different card.
    app.deck.slides = song_to_slides(editor.item);
    app.deck.title = editor.item.title;
    app.deck.live.reset();
    app.deck.selected = 0;
    app.deck.scroll_to_selected = true;
    app.deck.song_index = index;
    app.selected_song = index;
    save_now(app);
  } else if (flags.remove) {
    if (editor.mode == SlideEditorMode::EditItem && editor.index < app.library.songs.size()) {
      // Erasing moves every later song down by one, so the stored indexes are cleared; otherwise,
      // after removing song 2, an index of 2 would mean the former song 3. The deck keeps its
      // slides. For a new item there is nothing to erase and the editor just closes.
      app.library.songs.erase(app.library.songs.begin() + static_cast<std::ptrdiff_t>(editor.index));
      app.library_lists.songs.songs_changed();
      app.deck.song_index.reset();
      app.selected_song.reset();
      save_now(app);
    }
  } else if (flags.keep_open) {
    app.editor = std::move(editor);
  }
}

// Shows the list of screens and windows and turns a pick into a source. The window only reports
// what was clicked, and the refresh and the pick are carried out after it is drawn. A pick counts
// even if the window was closed in the same frame.
void draw_capture_chooser(App& app) {
  if (!app.chooser_open) return;
  bool open = true;
  bool refresh = false;
  std::optional<CaptureTarget> picked;
  begin_floating_window("Choose what to capture", 19, ImVec2(520, 520), 420, 760, &open, [&] {
    capture_chooser_window(refresh, app.chooser_targets, app.chooser_hint, app.chooser_filter, picked);
  });
  if (refresh) open_capture_chooser(app);
  if (picked) {
    const CaptureDevice device{picked->key, picked->label, true};
    const auto has = [&](const std::vector<CaptureDevice>& list) {
      return std::any_of(list.begin(), list.end(), [&](const auto& d) { return d.id == device.id; });
    };
    // picked_windows lets the choice outlive the next scan, and capture_devices shows it without
    // waiting for one. Both are checked first, so picking the same window twice adds no second
    // entry.
    if (!has(app.picked_windows)) app.picked_windows.push_back(device);
    if (!has(app.capture_devices)) app.capture_devices.push_back(device);
    app.preview_source = Background{Background::Camera{device.id}};
    app.sources_open = true;
    app.chooser_open = false;
  } else if (!open) {
    app.chooser_open = false;
  }
}

}  // namespace

// Only these panels are disabled. The output windows, the dialogs for ending and quitting, and the
// toasts are drawn by draw_everything outside this block and still respond.
void draw_main_window_panels(App& app) {
  // A file chooser is open: the panels wait for it, the outputs keep running.
  ImGui::BeginDisabled(panels_waiting(app) || app.logo_picker_rx.has_value());
  draw_panels(app);
  draw_setup_window(app);
  draw_slide_editor(app);
  draw_capture_chooser(app);
  ImGui::EndDisabled();
}

namespace {

// What background work finished since the last frame: sounds, device scans, checks, loads, saves.
void collect_background_results(App& app, double now) {
  collect_finished_sounds(app);
  collect_device_scan(app);
  collect_device_lists(app);
  collect_destination_checks(app);
  finish_loading_bibles(app);
  finish_panel_jobs(app);
  watch_job_failures(app);
  report_unreadable_pictures(app);
  expire_toasts(app.toasts, now);
  show_save_outcomes(app);
  watch_quit(app);
}

// Shortcut keys act only while no text field has the keyboard, so typing never triggers them.
void handle_shortcut_keys(App& app) {
  if (!any_widget_focused()) handle_keys(app, read_shortcut_keys());
}

// Only the sources some preview shows are decoded, and their thumbnails follow the new frames.
void request_preview_sources(App& app) {
  const WantedSources wanted = preview_requests(app);
  // This is sent on every frame, even when empty, because the empty map is what withdraws the last
  // requests after the sources panel closes.
  app.engine->set_source_requests(wanted);
  update_thumbnails(app, wanted);
}

void import_dropped_files(App& app) {
  if (auto dropped = app.host->take_dropped_paths(); !dropped.empty()) {
    import_files(app, dropped);
    app.library_tab = LibraryTab::Media;
  }
}

void draw_everything(App& app) {
  draw_main_window_panels(app);
  output_windows(app);
  if (app.confirm_end) confirm_end_dialog(app);
  quit_dialog(app);
  draw_toasts(app.toasts);
  if (app.screenshot_path) run_screenshot_mode(app);
}

// The window is drawn again only when something changes, except while pictures keep moving.
void request_next_frames(App& app) {
  // An output window opened in this frame shows its picture from the next one.
  for (size_t i = 0; i < 2; ++i) {
    if (!app.output_modes[i].is_closed() && !(i == 0 ? app.screen_texture : app.stream_texture)) {
      app.host->repaint()->request_after(0.016, now_s());
    }
  }
  // Live time, meters and break music change every moment.
  if (app.stream || app.recording || app.engine->audio()->is_playing("music")) {
    app.host->repaint()->request_after(0.100, now_s());
  }
}

}  // namespace

// Runs one frame, and the order matters. Finished work is collected and the keys are handled
// before drawing, so their effects show in this frame. Preview sources are requested before the
// panels are drawn, so a source picked there is first requested in the next frame. The requests
// for later frames come last, when the output windows' modes are settled.
void App::update() {
  const double now = now_s();
  ++frame_count;
  upload_output_frames(*this);
  collect_background_results(*this, now);
  // The autosave is checked once per frame, so an idle window saves at its next redraw after the
  // 20 seconds, not exactly on time.
  if (now - last_save > kAutosaveSeconds) save_now(*this);
  handle_shortcut_keys(*this);
  request_preview_sources(*this);
  main_window_rect = host->main_window_rect();
  import_dropped_files(*this);
  draw_everything(*this);
  request_next_frames(*this);
  // However many sound inputs the system reports, the list kept and drawn stays bounded.
  if (input_devices.size() > kMaxInputDevices) input_devices.resize(kMaxInputDevices);
  // Drawn with a stand-in for a font still being baked, the frame would look wrong for a moment.
  if (ui::main_fonts_missed()) host->discard_frame();
}

}  // namespace vesperine
