#include "app/quit_without_window.h"

#include <chrono>
#include <string>
#include <thread>

#include "app/actions.h"
#include "app/app.h"
#include "app/quitting.h"
#include "ui_outputs/quit_dialog.h"
#include "util/log.h"
#include "util/time.h"

namespace vesperine {

namespace {

// The relays tell how much of the end is left to a tenth of a second.
constexpr double kLookSeconds = 0.1;

}  // namespace

void quit_without_window(App& app, double longest_s) {
  // Gone with the display: nothing may reach for it any more.
  app.host = nullptr;
  const double deadline = now_s() + longest_s;
  size_t toasts_told = app.toasts.size();
  std::string sending_told;
  begin_quit(app);
  for (;;) {
    watch_job_failures(app);
    watch_quit(app);
    for (; toasts_told < app.toasts.size(); ++toasts_told) {
      const Toast& toast = app.toasts[toasts_told];
      if (toast.error) {
        log_warn("quit", "{}", toast.text);
      } else {
        log_info("quit", "{}", toast.text);
      }
    }
    if (app.quitting->done_at) return;
    if (now_s() >= deadline) {
      quit_now(app);  // says what it gives up
      return;
    }
    if (std::string sending = ending_stream_line(app); sending != sending_told) {
      if (!sending.empty()) log_info("quit", "{}", sending);
      sending_told = std::move(sending);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kLookSeconds));
  }
}

}  // namespace vesperine
