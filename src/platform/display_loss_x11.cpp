#include "platform/display_loss.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "util/subprocess.h"
#include "util/time.h"

// Last: Xlib's macros (Status, ...) clash with names of ours.
#include <X11/Xlib.h>

namespace vesperine::x11 {

namespace {

// How long another thread that met the loss lets the UI thread end the program before ending it
// without the last words (the UI thread may be held inside Xlib).
constexpr double kUiThreadWaitS = 10.0;
constexpr double kChildrenGraceS = 5.0;

std::function<void()>* last_words = nullptr;  // set once, before the loss can be met
std::thread::id ui_thread;
std::atomic<bool> lost{false};
std::atomic<bool> ending{false};

[[noreturn]] void wait_for_the_end() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

[[noreturn]] void end_process(bool with_last_words) {
  if (ending.exchange(true)) wait_for_the_end();  // another thread is ending it
  if (with_last_words && last_words && *last_words) {
    (*last_words)();
  } else {
    std::fputs("Vesperine lost its connection to the display and has ended.\n", stderr);
  }
  // Without a keeper the children would get the parent-death signal once per exiting thread.
  if (!children_have_keeper()) (void)end_all_children(kChildrenGraceS);
  std::fflush(stderr);
  ::_exit(1);
}

int on_display_lost(Display*) {
  lost.store(true);
  if (std::this_thread::get_id() == ui_thread) end_process(true);
  const double deadline = now_s() + kUiThreadWaitS;
  while (now_s() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  end_process(false);
}

}  // namespace

void end_process_on_display_loss(std::function<void()> words) {
  ui_thread = std::this_thread::get_id();
  last_words = new std::function<void()>(std::move(words));  // lives until the process ends
  XSetIOErrorHandler(on_display_lost);
}

void end_process_if_display_lost() {
  if (lost.load()) end_process(true);
}

}  // namespace vesperine::x11
