// Process entry: reads the command line, opens the main window and runs the event loop.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/gui_host.h"
#include "app/stop_signal.h"
#include "main/launch_options.h"
#include "util/subprocess.h"

namespace vesperine {

int run_main(int argc, char** argv) {
  ignore_sigpipe();
  install_stop_signal_handlers();
  const LaunchOptions options = parse_launch_options(std::vector<std::string>(argv + 1, argv + argc));
  auto host = GuiHost::create(App::host_options(options));
  if (!host) {
    std::fprintf(stderr, "Vesperine could not start: %s\n", host.error().c_str());
    return 1;
  }
  auto app = App::create(*host.value(), options);
  host.value()->run([&] { app->update(); });
  app->on_exit();
  const int code = app->exit_code;
  app.reset();
  return code;
}

}  // namespace vesperine

int main(int argc, char** argv) { return vesperine::run_main(argc, argv); }
