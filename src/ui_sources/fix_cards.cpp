/*
 * Draws the cards for blocked screen recording and stalled cameras, and starts the camera fix away
 * from the UI thread. A click on "Start camera" creates a channel, gives the sending end to the
 * job and keeps the receiving end in app.camera_fix_rx. While that is set, the button is disabled
 * and a second start is refused. "Try again" starts no thread; it clears the restarts and makes
 * the next scan due.
 */
#include "ui_sources/fix_cards.h"

#include <imgui.h>

#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "capture/camera_fix.h"
#include "ui_kit/panel_widgets.h"

namespace vesperine {

// Nothing joins the thread, so the job must own everything it uses.
void start_detached_thread(std::function<void()> job) { std::thread(std::move(job)).detach(); }

void screen_permission_fix(App&) {
  // The macOS repair steps (reset, ask, restart) have no meaning here: on Linux the desktop
  // session decides, and only an X11 session lets programs record the screen.
  ui::wrapped_label(ui::Family::Semi, 13.0f, ui::colors::gold, "This desktop doesn't let Vesperine record the screen");
  ui::wrapped_label(ui::Family::Proportional, 12.5f, ui::colors::light,
                    "Screen capture works in an X11 desktop session. Log out, choose the Xorg session on the login "
                    "screen, log in again and open Vesperine.");
}

void start_camera_fix(App& app, const ThreadStarter& start) {
  if (app.camera_fix_rx) return;
  auto [tx, rx] = unbounded_channel<Status>();
  // The job carries a copy of the stalled cameras, so the UI thread can go on changing its own
  // list.
  CameraFixJob job{std::move(tx), app.stuck_cameras, CameraFixPaths{}};
  try {
    // std::function accepts only callables that can be copied, so the job is held by a shared
    // pointer. It is moved out when run, so the callable is good for one run.
    start([job = std::make_shared<CameraFixJob>(std::move(job))]() mutable { run_camera_fix(std::move(*job)); });
  } catch (const std::system_error&) {
    push_toast(app, "Couldn't start the camera: the computer is too busy right now. Please try again.", true);
    return;
  }
  // Stored only once the thread has started. Set earlier, a failed start would leave the button on
  // "Starting" with no worker to answer.
  app.camera_fix_rx = std::move(rx);
}

void usb_camera_card(App& app, const std::string& names, const ThreadStarter& start) {
  ImGui::PushID("usb_camera");
  if (app.camera_fix_needed) {
    ui::wrapped_label(ui::Family::Semi, 13.0f, ui::colors::gold, names + " is plugged in but didn't start");
    ui::wrapped_label(ui::Family::Proportional, 12.5f, ui::colors::light,
                      "Vesperine can start it now and restart cameras by itself from then on. Your computer asks "
                      "for your password once.");
    // Read once, so the disabled state, the text and the click test agree within the frame.
    const bool running = app.camera_fix_rx.has_value();
    ImGui::BeginDisabled(running);
    const bool clicked = ui::fill_button("##start_camera", running ? "Starting\u2026" : "Start camera",
                                         ui::Family::Bold, 14.5f, ui::colors::gold, ui::colors::dark,
                                         ImVec2(0, 30), 8.0f);
    ImGui::EndDisabled();
    ui::record_item("start_camera");
    if (clicked && !running) start_camera_fix(app, start);
  } else {
    ui::wrapped_label(ui::Family::Semi, 13.0f, ui::colors::gold, names + " isn't answering");
    ui::wrapped_label(ui::Family::Proportional, 12.5f, ui::colors::light,
                      "Vesperine restarted it three times and it still didn't start. It may need another USB port, or "
                      "a powered hub if it's on a long cable.");
    if (ui::text_button("Try again")) {
      app.camera_restarts.clear();
      app.last_discovery = std::numeric_limits<double>::lowest();  // the next frame scans again
    }
    ui::record_item("usb_try_again");
  }
  ImGui::PopID();
}

}  // namespace vesperine
