/*
 * Starts an Xvfb server that chooses its own display number and writes it to stdout. The
 * constructor reads that number up to the line feed and only then sets the name, so a non-empty
 * name means that the server answered. A separate poll through xdotool waits for the application's
 * window on a display given by name.
 */
#include "support/xvfb_display.h"

#include <poll.h>
#include <unistd.h>

#include <thread>

#include "util/time.h"

namespace vesperine::test {

XvfbDisplay::XvfbDisplay() {
  auto spawned = Subprocess::spawn({.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten",
                                             "tcp"},
                                    .pipe_stdout = true,
                                    .stderr_to_null = true});
  if (!spawned) return;
  server_ = std::move(spawned.value());
  std::string number;
  // A few seconds at most on an idle machine; far longer with every core busy.
  const double deadline = now_s() + 60;
  char c;
  while (now_s() < deadline) {
    // Waiting in slices of 200 ms brings a silent server back to the deadline test.
    pollfd fd{server_->stdout_fd(), POLLIN, 0};
    if (::poll(&fd, 1, 200) <= 0) continue;
    // End of file or a read error ends the wait with the name still empty, so ok() is false.
    if (::read(server_->stdout_fd(), &c, 1) != 1) break;
    if (c == '\n') {
      name_ = ":" + number;
      return;
    }
    number.push_back(c);
  }
}

XvfbDisplay::~XvfbDisplay() {
  if (server_) server_->stop(5);
}

bool wait_for_vesperine_window(const std::string& display, double timeout_s) {
  const double deadline = now_s() + timeout_s;
  while (now_s() < deadline) {
    // DISPLAY is set through `env` for the child alone; the test process keeps its own
    // environment.
    auto run = run_and_capture({"env", "DISPLAY=" + display, "xdotool", "search", "--class", "vesperine"}, 5);
    if (run && run->status.success() && !run->out.empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

}  // namespace vesperine::test
