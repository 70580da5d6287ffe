// Starting the camera and screen discovery on a worker; the per-frame update takes its result.
#include <system_error>
#include <thread>

#include "app/actions.h"
#include "app/app.h"
#include "capture/device_cache.h"
#include "ui_sources/sources_panel.h"
#include "util/time.h"

namespace vesperine {

void start_device_scan(App& app, bool manual) {
  if (manual) app.manual_scan = true;
  if (app.device_scan_rx) return;
  if (!app.ffmpeg) {
    if (manual) push_toast(app, "Cameras and screen capture need FFmpeg. Open Stream setup to add it.", true);
    return;
  }
  auto [tx, rx] = unbounded_channel<DeviceScanResult>();
  try {
    std::thread(run_device_scan, DeviceScanJob{std::move(tx), app.ffmpeg->path}).detach();
  } catch (const std::system_error&) {
    // The next automatic scan tries again; a manual one says so now.
    app.last_discovery = now_s();
    if (manual) push_toast(app, "Couldn't look for cameras just now. Please try again.", true);
    app.manual_scan = false;
    return;
  }
  app.device_scan_rx = std::move(rx);
  app.last_discovery = now_s();
}

}  // namespace vesperine
