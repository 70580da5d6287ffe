// The display list, refreshed on a short-lived worker: listing the displays asks the X server
// and must never hold up the UI thread. Two scans may run at once; the last to finish wins.
//
// Threads: display_scan_thread ("display-scan") takes only the lock of the shared display
// list, for the moment of the swap.
#include <memory>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "capture/displays.h"
#include "ui_outputs/panels.h"
#include "util/thread_name.h"

namespace vesperine {

namespace {

void display_scan_thread(std::shared_ptr<SharedDisplays> displays) {
  set_thread_name("display-scan");
  displays->set(list_displays());
}

}  // namespace

void spawn_display_scan(App& app) {
  try {
    std::thread(display_scan_thread, app.displays).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the list stays as it is, and "Look for displays again" can retry.
  }
}

}  // namespace vesperine
