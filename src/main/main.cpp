// Process entry: reads the command line, opens the main window and runs the event loop.
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/fonts.h"
#include "app/gui_host.h"
#include "app/quit_without_window.h"
#include "app/start_times.h"
#include "app/stop_signal.h"
#include "main/early_message.h"
#include "main/launch_options.h"
#include "model/folder_lock.h"
#include "model/store.h"
#include "platform/display_loss.h"
#include "util/atomic_file.h"
#include "util/large_buffers.h"
#include "util/log.h"
#include "util/subprocess.h"

namespace vesperine {

int run_main(int argc, char** argv) {
  return_large_buffers_to_system();
  note_start_step("main");
  ignore_sigpipe();
  ignore_file_size_signal();
  install_stop_signal_handlers();
  const LaunchOptions options = parse_launch_options(std::vector<std::string>(argv + 1, argv + argc));
  // Runs that read and write the settings file hold its folder for their whole life; a second
  // start stops here, before its window opens or the file is touched.
  std::optional<SettingsFolderLock> folder_lock;
  if (!options.fresh && !options.screenshot) {
    folder_lock = SettingsFolderLock::take(settings_dir());
    if (folder_lock->state() == SettingsFolderLock::State::HeldElsewhere) {
      tell_before_window(kAlreadyRunningMessage);
      return 1;
    }
    if (folder_lock->state() == SettingsFolderLock::State::Unavailable) {
      log_warn("settings", "couldn't lock the settings folder: {}", folder_lock->problem());
    }
  }
  // Baked while the window system starts.
  ui::start_baking_main_fonts();
  auto host = GuiHost::create(App::host_options(options));
  if (!host) {
    tell_before_window("Vesperine could not start: " + host.error());
    return 1;
  }
  // The application is built on a worker while the main window opens: neither needs the other,
  // and making the window's OpenGL context is most of the wait for the first frame.
  auto building = std::async(std::launch::async | std::launch::deferred,
                             [&] { return App::create(*host.value(), options); });
  const Status opened = host.value()->open_main_window();
  auto app = building.get();
  if (!opened) {
    tell_before_window("Vesperine could not start: " + opened.error());
    return 1;
  }
  app->main_window_opened(options);
  // A lost display (the window killed, the X server gone) ends the program as a quit does, with
  // the window gone: a last save, the stream's end sent and the recording saved, within seconds.
  x11::end_process_on_display_loss([&app] {
    // Lost while the window closes, after the application was let go: its quit has been done.
    if (app) {
      quit_without_window(*app);
      if (app->saver) app->saver->wait_until_idle();
    }
    std::fputs("Vesperine lost its connection to the display and has ended; the settings were saved.\n", stderr);
  });
  note_start_step("application built");
  host.value()->run([&] { app->update(); });
  app->on_exit();
  const int code = app->exit_code;
  app.reset();
  // No child outlives the program: whatever is still running (a probe, a capture, an FFmpeg that
  // did not finish in time) is ended here.
  (void)end_all_children(2.0);
  return code;
}

}  // namespace vesperine

int main(int argc, char** argv) { return vesperine::run_main(argc, argv); }
