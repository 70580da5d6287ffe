#include "app/quitting.h"

#include <algorithm>

#include "app/actions.h"
#include "app/app.h"
#include "audio/audio.h"
#include "ui_outputs/quit_texts.h"
#include "util/log.h"
#include "util/time.h"

namespace vesperine {

namespace {

// How often the window is drawn while quitting: the end's count goes down, and the desktop must
// see the window answer.
constexpr double kQuitFrameSeconds = 0.25;

bool sound_stopped(App& app, double waited) {
  if (waited >= kQuitSoundSeconds) return true;
  // A device-list worker still inside the sound library must not see the process end under it.
  if (app.device_lists_rx) return false;
  return !app.sound_started || app.engine->audio()->stop_devices(0.0);
}

// Something told since the quit began that the operator should read before the window goes:
// an error toast (a destination that missed the end, a recording that failed), or what "Quit
// now" gave up.
bool has_last_words(const App& app) {
  if (app.quitting->given_up && !app.quitting->given_up_lines.empty()) return true;
  return std::any_of(app.toasts.begin(), app.toasts.end(), [&](const Toast& toast) {
    return toast.error && toast.expires - kErrorToastSeconds >= app.quitting->since;
  });
}

}  // namespace

bool main_window_may_close(App& app) {
  if (app.quitting) return false;  // already on its way out; its dialog shows how it goes
  if (app.stream || app.recording || app.ending_stream) {
    app.confirm_end = EndQuestion::Quit;
  } else {
    begin_quit(app);
  }
  return false;
}

void begin_quit(App& app) {
  if (app.quitting) return;
  app.quitting = QuitProgress{now_s()};
  app.confirm_end.reset();
  save_now(app);
  if (app.stream) end_live(app);
  stop_recording(app);
  // Closing the devices' channel starts their stop; watch_quit waits for it while drawing.
  if (app.sound_started) (void)app.engine->audio()->stop_devices(0.0);
  if (app.host) app.host->repaint()->request_now();
}

void watch_quit(App& app) {
  if (!app.quitting || app.quitting->left) return;
  QuitProgress& quit = *app.quitting;
  const double now = now_s();
  const double waited = now - quit.since;
  if (!quit.done_at) {
    const bool stream_end_sent = !app.ending_stream || quit.given_up;
    const bool recordings_saved = app.finishing_recordings.empty();
    // The encoders end within their own bound; this one only guards against one that does not.
    if ((stream_end_sent && recordings_saved && sound_stopped(app, waited)) ||
        waited > kEncoderLongestEndSeconds) {
      quit.done_at = now;
    }
  }
  if (quit.done_at && (!has_last_words(app) || now - *quit.done_at >= kQuitLastWordsSeconds)) {
    quit.left = true;
    if (app.host) app.host->request_close();
    return;
  }
  if (app.host) app.host->repaint()->request_after(kQuitFrameSeconds, now);
}

void quit_now(App& app) {
  if (!app.quitting || app.quitting->given_up) return;
  app.quitting->given_up = true;
  if (!app.ending_stream) return;
  const EncoderState state = app.ending_stream->state_copy();
  app.quitting->given_up_lines = given_up_lines(state.sending_last_s, app.ending_stream->dest_names, state.failed);
  for (const std::string& line : app.quitting->given_up_lines) log_warn("quit", "{}", line);
}

}  // namespace vesperine
