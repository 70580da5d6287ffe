// The Cameras & screens panel as the central area holds it: its housekeeping, then the two
// columns in a scroll area.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <limits>

#include "app/actions.h"
#include "app/app.h"
#include "ui_sources/sources_panel.h"
#include "util/time.h"

namespace vesperine {

namespace {

constexpr double kRescanSeconds = 4.0;

}  // namespace

// Housekeeping runs only when the panel is drawn, so the delayed repaint is what keeps the
// automatic scan going while nobody touches the mouse.
void sources_area(App& app, float width) {
  sources_housekeeping(app, now_s());
  if (app.host) app.host->repaint()->request_after(kRescanSeconds, now_s());
  // At width 1000 the columns are 560 and 428; at 600 the minimum applies and they are 360 and
  // 228. The 12 is the gap sources_panel leaves.
  const float left = std::max(0.56f * width, 360.0f);
  const float right = width - left - 12.0f;
  ImGui::BeginChild("sources", ImVec2(0, 0), false);
  sources_panel(left, app, right);
  ImGui::EndChild();
}

// The fix result is handled before the scan check, so a successful fix can start its rescan within
// this same call.
void sources_housekeeping(App& app, double now) {
  if (app.camera_fix_rx) {
    RecvStatus status = RecvStatus::Empty;
    std::optional<Status> result = app.camera_fix_rx->try_recv(&status);
    if (result) {
      app.camera_fix_rx.reset();
      if (result->ok()) {
        app.camera_fix_needed = false;
        app.camera_restarts.clear();
        app.last_discovery = std::numeric_limits<double>::lowest();  // rescan at once
      } else if (result->error() != "cancelled") {
        push_toast(app, fmt::format("Couldn't start the camera: {}", result->error()), true);
      }
    } else if (status == RecvStatus::Closed) {
      // The job ended without sending a result; dropping the receiver stops the polling.
      app.camera_fix_rx.reset();
    }
  }
  if (!app.device_scan_rx && app.ffmpeg && !app.screenshot_path && now - app.last_discovery > kRescanSeconds) {
    start_device_scan(app, false);
  }
}

}  // namespace vesperine
