// The application object: everything the operator prepares (settings, library, Bibles, the
// current deck), the main window's state and the shared handles of the engine, the display
// list and the running encoders.
//
// Threads: the UI thread only. Workers report through the channels held here, which the
// per-frame update polls without waiting.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "app/bible_loading.h"
#include "app/ffmpeg_search.h"
#include "app/file_dialogs.h"
#include "app/gl_texture.h"
#include "app/shown_picture.h"
#include "app/gui_host.h"
#include "app/picture_checks.h"
#include "app/toasts.h"
#include "bible/bible.h"
#include "capture/capture_device.h"
#include "capture/displays.h"
#include "engine/click_target.h"
#include "engine/compositor.h"
#include "engine/engine.h"
#include "main/launch_options.h"
#include "media/capture_frame.h"
#include "media/ffmpeg_probe.h"
#include "model/saved.h"
#include "model/settings_saver.h"
#include "model/store.h"
#include "stream/encoder.h"
#include "ui_library/library_lists.h"
#include "ui_setup/bible_files.h"
#include "util/channel.h"

namespace vesperine {

class StartGate;

// The display list shared with the display-scan worker.
struct SharedDisplays {
  std::vector<DisplayInfo> get() const {
    std::lock_guard lock(mutex);
    return list;
  }
  void set(std::vector<DisplayInfo> value) {
    std::lock_guard lock(mutex);
    list = std::move(value);
  }
  mutable std::mutex mutex;
  std::vector<DisplayInfo> list;  // guarded by mutex
};

struct Thumbnail {
  std::unique_ptr<GlTexture> texture;
  uint64_t frame_serial = 0;  // which frame the picture was made from
};

struct DeviceLists {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

struct App {
  static HostOptions host_options(const LaunchOptions& options);
  // Builds the application without the main window, on any thread: the program builds it on a
  // worker while the UI thread opens the window (GuiHost::open_main_window). Needs no ImGui and
  // changes nothing in `host`.
  static std::unique_ptr<App> create(GuiHost& host, const LaunchOptions& options);
  // On the UI thread once the main window is open: connects the application to the window and
  // starts the threads that would have competed with it for the processor.
  void main_window_opened(const LaunchOptions& options);
  // Without a window, compositor, sound or display threads or the FFmpeg probe, saving into
  // `settings_folder`: for tests of the operator actions.
  static std::unique_ptr<App> create_headless(const LaunchOptions& options, const std::string& settings_folder);
  ~App();

  // One frame of the main window (the toolkit calls it whenever it repaints).
  void update();
  // After the event loop ended: the last save, and whatever the quit (src/app/quitting.h) did
  // not already end.
  void on_exit();
  // The process result: non-zero when screenshot mode could not write its picture.
  int exit_code = 0;

  // ---- The window host and shared handles ----
  GuiHost* host = nullptr;  // none in headless tests
  std::shared_ptr<Engine> engine;
  std::unique_ptr<Compositor> compositor;
  SettingsStore store;
  // Writes the settings file off the UI thread; none with --fresh or in screenshot mode.
  std::unique_ptr<SettingsSaver> saver;
  std::shared_ptr<SharedDisplays> displays = std::make_shared<SharedDisplays>();

  // ---- What the operator prepares ----
  Settings settings;
  Library library;
  std::vector<Bible> bibles;  // empty while they load at start
  std::optional<BibleLoad> bible_load;  // while the Bibles load on a worker
  std::string bible_status;
  Deck deck;
  std::optional<FfmpegInfo> ffmpeg;

  // ---- Launch ----
  bool fresh = false;
  std::optional<std::string> screenshot_path;
  bool screenshot_requested = false;
  // With a window: the FFmpeg search waits behind it until the first frame is shown (its worker
  // starts at once, so the window tells it is under way). None in headless tests and screenshot
  // mode.
  std::shared_ptr<StartGate> background_gate;

  // ---- Frames and textures ----
  uint64_t frame_count = 0;
  uint64_t last_serial = 0;
  // Full-size pictures of output 0 and 1, kept only while that output's window is open.
  std::unique_ptr<GlTexture> screen_texture;
  std::unique_ptr<GlTexture> stream_texture;
  // Each output at the size its monitor tile shows it; the width (in pixels) is the one the
  // tile drew at in the last frame.
  std::array<std::unique_ptr<GlTexture>, 2> monitor_textures;
  std::array<ShownPicture, 2> monitor_pictures;
  std::array<ShownPicture, 2> window_pictures;
  std::array<int, 2> monitor_widths{};
  std::map<std::string, Thumbnail> source_thumbs;

  // ---- Jobs ----
  std::shared_ptr<Encoder> stream;
  // The live stream after END LIVE (or its failure) while its destinations are still sent what
  // was queued for them; GO LIVE waits for it.
  std::shared_ptr<Encoder> ending_stream;
  // END LIVE ended the stream: "The live stream has ended" waits until its end is sent or given
  // up, and is told at once when there is no end to wait for.
  bool tell_stream_ended = false;
  std::shared_ptr<Encoder> recording;
  // How many of the live stream's lost destinations (EncoderState::failed) were told.
  size_t lost_destinations_told = 0;
  // Why the last live stream failed to start or stopped by itself (as its toast said); the
  // status line keeps telling it until the next GO LIVE.
  std::optional<std::string> stream_stopped_why;

  // ---- Choices of the operator ----
  ClickTarget click_target = ClickTarget::Both;
  Transition transition = Transition::Fade;
  bool library_visible = true;
  float library_width = 372.0f;
  float right_width = 352.0f;
  LibraryTab library_tab = LibraryTab::Bible;
  RightTab right_tab = RightTab::Graphics;
  SetupTab setup_tab = SetupTab::WhereToStream;
  std::map<RightTab, std::string> open_cards = {
      {RightTab::Graphics, "Lower third"}, {RightTab::Sound, "Microphone"}, {RightTab::Look, "Text"}};
  uint8_t look_target = 0;
  std::array<OutputWindowMode, 2> output_modes{};
  std::optional<MonitorInfo> main_window_rect;
  float actions_width = 750.0f;

  // ---- Windows and dialogs ----
  bool setup_open = false;
  std::optional<EndQuestion> confirm_end;  // the end-live question while it is shown
  std::optional<QuitProgress> quitting;  // set once the program is asked to quit
  bool chooser_open = false;
  SlideEditor editor;

  // ---- Library column ----
  uint8_t bible_book = 42;
  uint16_t bible_chapter = 3;
  std::string reference_text = "John 3:16";
  std::string search_text;
  std::vector<size_t> search_hits;
  std::vector<std::string> recent_references;
  std::string song_filter;
  std::optional<size_t> selected_song;
  LibraryLists library_lists;  // tell library_lists.songs.songs_changed() after changing library.songs
  std::string new_ad_title;
  std::string new_ad_body;
  std::array<uint8_t, 3> new_ad_color{40, 90, 150};

  // ---- Stream setup ----
  std::optional<size_t> shown_key;
  std::map<size_t, DestinationCheck> destination_checks;
  Sender<std::pair<size_t, CheckResult>> check_sender;
  Receiver<std::pair<size_t, CheckResult>> check_results;

  // ---- Right column ----
  std::string caption_input;
  size_t caption_script_pos = 0;

  // ---- Sound ----
  bool mic_started = false;
  bool sound_started = false;  // by start_after_first_frame
  std::optional<size_t> music_track;
  std::optional<size_t> music_next;  // set when the playing track left the list
  uint64_t music_failures = 0;
  std::vector<std::string> input_devices;
  std::vector<std::string> output_devices;
  std::optional<Receiver<DeviceLists>> device_lists_rx;

  // ---- Cameras and screens ----
  bool sources_open = false;
  std::optional<Background> preview_source;
  std::vector<CaptureDevice> capture_devices;
  std::vector<CaptureDevice> picked_windows;
  std::vector<StalledCamera> stuck_cameras;
  std::map<std::string, uint8_t> camera_restarts;
  bool camera_fix_needed = false;
  bool devices_scanned = false;
  bool manual_scan = false;
  double last_discovery = -1.7976931348623157e308;
  std::optional<Receiver<DeviceScanResult>> device_scan_rx;
  std::optional<Receiver<Status>> camera_fix_rx;  // the camera fix job's one result
  bool screen_access_requested = false;
  std::vector<CaptureTarget> chooser_targets;
  std::string chooser_hint;
  std::string chooser_filter;

  // ---- Output windows, still pictures, finishing recordings (src/ui_outputs) ----
  std::array<ExtraWindow*, 2> output_native{};   // each output's open native window, if any
  std::array<std::string, 2> output_native_key;  // its key: a new mode opens a new window
  std::vector<std::pair<std::string, Receiver<Status>>> picture_saves;  // path, outcome to come
  // Recordings stopped by the operator whose FFmpeg is still finishing the file.
  std::vector<std::shared_ptr<Encoder>> finishing_recordings;

  // ---- Operator panels (src/ui_graphics, src/ui_sound, src/ui_sources) ----
  // The logo's file chooser while it is open: a chosen path, none when cancelled, or an error.
  std::optional<Receiver<Result<std::optional<std::string>>>> logo_picker_rx;
  // When the Sound tab last asked for the device lists by itself (both lists empty).
  double auto_device_list_at = -1.7976931348623157e308;
  // The frame in which the sources panel last made a picture's still (one per frame).
  uint64_t still_made_frame = 0;

  // ---- Library and setup panels (ui_library, ui_setup) ----
  std::optional<PendingDialog> file_dialog;  // the open file or folder chooser, if any
  std::optional<FfmpegSearch> ffmpeg_search;  // "Look again" or a chosen FFmpeg file, while it runs
  std::optional<Receiver<ReadBibleFile>> bible_file_rx;  // a chosen Bible file, while it is read

  // ---- Messages and saving ----
  std::vector<Toast> toasts;
  PictureWatch picture_watch;  // pictures on the outputs, until each is known to be readable
  double last_save = 0;
  bool save_failed = false;  // one error toast per run of failed saves (see show_save_outcomes)

 private:
  App(GuiHost* host, const LaunchOptions& options, SettingsStore store);
  static void build(App& app, const LaunchOptions& options, bool start_threads);
  // Sound, the microphone and the device lists: started once the first frame is shown, so their
  // threads and the sound libraries they load do not hold it up.
  static void start_after_first_frame(App& app);
};

}  // namespace vesperine
