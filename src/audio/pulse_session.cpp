/*
 * Runs a libpulse main loop on its own thread and lets other threads wait on it with a time limit:
 * connect polls the context state and finish polls an operation, both through wait.
 */
#include "audio/pulse_session.h"

#include <thread>

#include "util/text.h"

namespace vesperine {

std::shared_ptr<PulseSession> PulseSession::connect(double timeout_s) {
  std::shared_ptr<PulseSession> session(new PulseSession);
  session->loop_ = pa_threaded_mainloop_new();
  if (!session->loop_) return nullptr;
  session->context_ = pa_context_new(pa_threaded_mainloop_get_api(session->loop_), "Vesperine");
  if (!session->context_) return nullptr;
  // Without a running server the connect fails at once: there is no socket to reach.
  if (pa_context_connect(session->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return nullptr;
  }
  if (pa_threaded_mainloop_start(session->loop_) < 0) return nullptr;
  // Set only after the start succeeded, so the destructor of a half-built session does not stop a
  // loop that never ran.
  session->running_ = true;
  pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
  const bool settled = session->wait(timeout_s, [&] {
    state = pa_context_get_state(session->context_);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!settled || state != PA_CONTEXT_READY) return nullptr;
  return session;
}

PulseSession::~PulseSession() {
  // The loop stops first, so no callback runs while the context goes.
  if (running_) pa_threaded_mainloop_stop(loop_);
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  // The context was made on this loop's API, so the loop goes last.
  if (loop_) pa_threaded_mainloop_free(loop_);
}

bool PulseSession::finish(pa_operation* operation, double timeout_s) {
  if (!operation) return false;
  const bool done = wait(timeout_s, [&] {
    return pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
  });
  // Cancelling keeps a late callback from writing into the caller's variables, such as the request
  // on take_listing's stack.
  locked([&] {
    if (!done) pa_operation_cancel(operation);
    pa_operation_unref(operation);
  });
  return done;
}

std::string PulseSession::last_error() {
  const char* text = locked([&] { return pa_strerror(pa_context_errno(context_)); });
  return text ? utf8_lossy(text) : "Unknown sound server error";
}

// wait calls this without the lock, so the loop thread can take it between looks; 3 seconds allow
// about 1500 looks at most.
void PulseSession::pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

}  // namespace vesperine
