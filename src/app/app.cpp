// Building the application at start and winding it down at exit.
#include "app/app.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/actions.h"
#include "app/fonts.h"
#include "app/quitting.h"
#include "app/start_gate.h"
#include "audio/audio.h"
#include "bible/bible.h"
#include "capture/device_lookup.h"
#include "engine/canvas.h"
#include "media/media.h"
#include "ui_library/library_column.h"
#include "ui_outputs/panels.h"
#include "util/time.h"

namespace vesperine {

namespace {

// The compositor asks the UI for a frame through this; it only wakes the event loop.
class HostRepaint : public RepaintHandle {
 public:
  explicit HostRepaint(std::shared_ptr<RepaintScheduler> scheduler) : scheduler_(std::move(scheduler)) {}
  void request_repaint() override { scheduler_->request_now(); }

 private:
  std::shared_ptr<RepaintScheduler> scheduler_;
};

}  // namespace

HostOptions App::host_options(const LaunchOptions& options) {
  HostOptions host;
  host.title = "Vesperine: church live & projection";
  host.focused = !options.screenshot.has_value();
  host.icons = draw_window_icons();
  return host;
}

App::App(GuiHost* host_ptr, const LaunchOptions& options, SettingsStore settings_store)
    : host(host_ptr), store(std::move(settings_store)), fresh(options.fresh), screenshot_path(options.screenshot) {
  auto [tx, rx] = unbounded_channel<std::pair<size_t, CheckResult>>();
  check_sender = std::move(tx);
  check_results = std::move(rx);
}

App::~App() {
  // The compositor may still ask for repaints; the window system goes away after this.
  if (engine) engine->set_repaint_handle(nullptr);
  if (compositor) compositor->stop();
}

std::unique_ptr<App> App::create(GuiHost& host, const LaunchOptions& options) {
  ui::start_baking_main_fonts();
  std::unique_ptr<App> app(new App(&host, options, SettingsStore()));
  // Screenshot mode draws one frame and ends: nothing is held back for it.
  if (!options.screenshot) app->background_gate = std::make_shared<StartGate>();
  build(*app, options, true);
  return app;
}

void App::main_window_opened(const LaunchOptions& options) {
  if (host) {
    // 1. Fonts and look for every ImGui context (the main window's and each output window's).
    // The main window's fonts are baked on a worker since the start of the program; those the
    // first frames do not use follow between later frames.
    host->set_context_setup([](bool is_main) { ui::setup_fonts(is_main); });
    host->set_context_teardown([] { ui::teardown_fonts(); });
    host->set_main_fonts_refresh([](bool quiet) { return ui::take_late_main_fonts(quiet); });
    host->set_close_question([this] { return main_window_may_close(*this); });
    host->set_stop_request([this] { begin_quit(*this); });
    host->set_first_frame_shown([this] {
      if (background_gate) background_gate->open();
      start_after_first_frame(*this);
    });
    host->setup_main_context();
  }
  // The Bibles (10) and the first deck (13), the compositor (8) and the display scan (14) come
  // now and not while the window is made: their work would take the processor from it.
  // 10. Bibles, on a worker: the window shows its first frame meanwhile, and the first deck is
  // made once they are here.
  const std::filesystem::path bibles_folder = std::filesystem::path(store.dir()) / "bibles";
  if (host) {
    std::function<void()> wakeup = [repaint = host->repaint()] { repaint->request_now(); };
    start_loading_bibles(*this, [bibles_folder] { return load_bibles(bibles_folder); }, std::move(wakeup));
  } else {
    bibles = load_bibles(bibles_folder);
  }
  // 13. The first deck: John 3 with verse 16 selected.
  show_bible_passage(*this, 42, 3, 16, std::nullopt, false);
  if (host) {
    compositor = Compositor::spawn(engine, [] { return make_canvas_renderer(); });
    if (!screenshot_path) spawn_display_scan(*this);
  }
  // 15 (continued). Full screen on the projector goes by where the main window is.
  if (options.projector == "full") {
    displays->set(list_displays());
    open_projector(*this);
  }
  // 18 (continued). Screenshot pictures show the Bible deck.
  if (screenshot_path) wait_for_bibles(*this);
}

std::unique_ptr<App> App::create_headless(const LaunchOptions& options, const std::string& settings_folder) {
  std::unique_ptr<App> app(new App(nullptr, options, SettingsStore(settings_folder)));
  build(*app, options, false);
  app->main_window_opened(options);
  return app;
}

void App::build(App& app_ref, const LaunchOptions& options, bool start_threads) {
  App* app = &app_ref;
  const bool screenshot = options.screenshot.has_value();

  // 2. Saved data, or the defaults.
  Saved saved{Settings::defaults(), Library::starter(), LiveState::defaults()};
  std::optional<std::string> unreadable_message;
  if (!options.fresh && !screenshot) {
    LoadOutcome outcome = app->store.load_saved_state();
    if (auto* loaded = outcome.get_if<LoadOutcome::Loaded>()) {
      saved = std::move(loaded->saved);
    } else if (auto* bad = outcome.get_if<LoadOutcome::Unreadable>()) {
      unreadable_message = bad->message();
    }
  }
  if (!options.fresh && !screenshot) {
    std::function<void()> wakeup;
    if (app->host) wakeup = [repaint = app->host->repaint()] { repaint->request_now(); };
    app->saver = std::make_unique<SettingsSaver>(app->store, std::move(wakeup));
  }
  app->settings = std::move(saved.settings);
  app->library = std::move(saved.library);
  LiveState live = std::move(saved.state);

  // 3. Frame size from the quality setting. 4. Logo text.
  live.canvas = app->settings.quality == Quality::Hd1080 ? std::array<uint32_t, 2>{1920, 1080}
                                                          : std::array<uint32_t, 2>{1280, 720};
  if (live.logo.text.empty()) live.logo.text = app->settings.church_name;

  // 5.-7. The engine and its repaint handle (8. the compositor comes with the main window,
  // main_window_opened). FFmpeg is looked for on a worker
  // (its probes and trial encodes take a second or more, much longer on a busy machine): the
  // window shows its first frame meanwhile, the status line tells that the search runs, and the
  // engine gets the path when the answer arrives. Headless tests skip the search and set
  // app.ffmpeg themselves.
  app->engine = Engine::create(std::move(live), std::string());
  if (start_threads) start_ffmpeg_search(*app, false);
  // Camera and screen keys are turned into FFmpeg inputs through the capture device cache.
  app->engine->media().set_device_lookup(make_device_lookup());
  if (app->host) app->engine->set_repaint_handle(std::make_shared<HostRepaint>(app->host->repaint()));

  // 9. Sound: started with the first frame shown (start_after_first_frame).
  if (!screenshot && start_threads) {
    const bool monitor = app->settings.monitor_in_room;
    app->engine->audio()->edit_controls([monitor](Controls& c) { c.monitor_on = monitor; });
  }

  // 10. Bibles: with the main window (main_window_opened). 11. Initial values.
  app->displays->set(fallback_displays(1, 3));
  app->sources_open = options.sources;
  app->last_save = now_s();

  // 12. An unreadable saved file.
  if (unreadable_message) push_toast(*app, *unreadable_message, true);

  // 13. The first deck and 14. the display scan: with the main window (main_window_opened); the
  // microphone and sound-device lists come with the first frame shown.

  // 15. The in-church output as asked on the command line.
  if (options.projector == "mini") {
    app->output_modes[0] = OutputWindowMode::mini();
  } else if (options.projector == "window") {
    app->output_modes[0] = OutputWindowMode::window();
  }

  // 17. The welcome slide on both outputs.
  Slide welcome;
  welcome.kind = SlideKind::Title;
  welcome.text = "Welcome to " + app->settings.church_name + "\nWe're glad you're here";
  app->engine->show_slide_on_both(welcome);

  // 18. Screenshot pictures show the graphics fully in from the first frame (and the Bible deck,
  // main_window_opened).
  if (screenshot) app->engine->show_graphics_now();
}

void App::start_after_first_frame(App& app) {
  // A quit asked before the first frame showed opens no sound device only to close it again.
  if (app.screenshot_path || app.sound_started || app.quitting) return;
  app.sound_started = true;
  std::optional<std::string> speakers;
  if (!app.settings.output_device.empty()) speakers = app.settings.output_device;
  Audio::start(app.engine->audio(), speakers);
  app.engine->audio()->set_mic_device(app.settings.mic_device);
  app.mic_started = true;
  start_device_list_worker(app);
}

void App::on_exit() {
  save_now(*this);
  // The window is closing: the last save must be on disk before the process ends.
  if (saver) saver->wait_until_idle();
  // Normally the quit has already done what follows while the window kept drawing (watch_quit),
  // or given up the stream's end with "Quit now"; otherwise (the loop ended without a quit) it
  // is done here, within the same bounds.
  const bool quit_done = quitting && quitting->left;
  // The live stream ends as END LIVE ends it: its destinations get what is queued for them.
  if (!quit_done && stream) end_live(*this);
  if (!quit_done) stop_recording(*this);
  engine->media().stop_all_sources();
  if (quit_done) return;
  // The sound devices are opened and listed from the first frame on: a window closed at once
  // must not end the process half-way through a sound library (JACK keeps a lock in shared memory
  // that a process ending there leaves held, and every later sound program waits on it).
  if (sound_started) {
    (void)engine->audio()->stop_devices(kQuitSoundSeconds);
    if (device_lists_rx) (void)device_lists_rx->recv_for(std::chrono::duration<double>(kQuitSoundSeconds));
  }
  // Every FFmpeg finishes its outputs (a recording closes its file, a destination gets the end
  // of the stream) within the encoders' own bounds; whatever is left is ended on the way out
  // (run_main).
  const double deadline = now_s() + kEncoderLongestEndSeconds;
  std::vector<std::shared_ptr<Encoder>> ending = std::move(finishing_recordings);
  if (ending_stream) ending.push_back(std::move(ending_stream));
  for (const auto& encoder : ending) (void)encoder->wait_finished(std::max(0.0, deadline - now_s()));
}

}  // namespace vesperine
