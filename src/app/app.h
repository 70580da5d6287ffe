// The application object: everything the operator prepares and the main window's state.
// Threads: UI thread only.
#pragma once

#include <memory>

#include "app/gui_host.h"
#include "main/launch_options.h"

namespace vesperine {

class App {
 public:
  static HostOptions host_options(const LaunchOptions& options);
  static std::unique_ptr<App> create(GuiHost& host, const LaunchOptions& options);

  // One frame of the main window.
  void update();
  // After the main window closed, before the event loop ends.
  void on_exit();
  // The process result: non-zero when screenshot mode could not write its picture.
  int exit_code() const { return exit_code_; }

 private:
  App(GuiHost& host, const LaunchOptions& options) : host_(host), options_(options) {}
  void run_screenshot_mode();

  GuiHost& host_;
  LaunchOptions options_;
  long frame_count_ = 0;
  bool screenshot_requested_ = false;
  int exit_code_ = 0;
};

}  // namespace vesperine
