// A private Xvfb server for one test: started on a display number it picks itself, so the test
// needs no display from the environment. Tests skip when Xvfb cannot start.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "util/subprocess.h"
#include "util/time.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#undef Status  // Xlib's macro would shadow vesperine::Status in the files that include this

namespace vesperine::test {

class XvfbServer {
 public:
  // Starts `Xvfb -displayfd`, which writes its display number once it accepts connections;
  // waits at most timeout_s for that.
  explicit XvfbServer(double timeout_s = 10.0) {
    SpawnOptions options;
    // -terminate: the server ends when its last client goes, so even a test that dies without
    // cleaning up leaves no server behind (the test's own connection stays open until the end).
    options.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                    "-terminate"};
    options.pipe_stdout = true;
    options.stderr_to_null = true;
    auto spawned = Subprocess::spawn(options);
    if (!spawned) {
      why_not_ = spawned.error();
      return;
    }
    process_ = std::move(spawned.value());
    std::string number;
    const double deadline = now_s() + timeout_s;
    while (number.find('\n') == std::string::npos) {
      const double left = deadline - now_s();
      pollfd fd{process_->stdout_fd(), POLLIN, 0};
      if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left * 1000) + 1) <= 0) {
        why_not_ = "Xvfb did not report a display in time";
        return;
      }
      char buffer[32];
      const ssize_t n = ::read(process_->stdout_fd(), buffer, sizeof buffer);
      if (n <= 0) {
        why_not_ = "Xvfb ended before it was ready";
        return;
      }
      number.append(buffer, static_cast<size_t>(n));
    }
    name_ = ":" + number.substr(0, number.find('\n'));
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) why_not_ = "could not connect to Xvfb at " + name_;
  }

  ~XvfbServer() {
    if (display_) XCloseDisplay(display_);
  }

  bool ready() const { return display_ != nullptr; }
  const std::string& why_not() const { return why_not_; }
  const std::string& name() const { return name_; }
  // The test's own connection, kept open for the whole test.
  Display* display() const { return display_; }

  // A mapped top-level window with a class and a title; returns once the server has it.
  Window add_window(const std::string& app_class, const std::string& title, int x, int y,
                    unsigned width, unsigned height, bool override_redirect = false) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = override_redirect ? True : False;
    const Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect, &attributes);
    XClassHint hint{};
    std::string instance = app_class;
    std::string klass = app_class;
    hint.res_name = instance.data();
    hint.res_class = klass.data();
    XSetClassHint(display_, w, &hint);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
  }

  // Reads the test connection's events until `count` of `type` came or timeout_s passed; those.
  std::vector<XEvent> read_events(int type, size_t count, double timeout_s) {
    std::vector<XEvent> found;
    const double deadline = now_s() + timeout_s;
    while (found.size() < count && now_s() < deadline) {
      if (!XPending(display_)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == type) found.push_back(event);
    }
    return found;
  }

  // A RandR monitor; `with_output` takes over the screen's output, which removes the
  // automatic whole-screen monitor.
  void add_monitor(const std::string& name, int x, int y, int width, int height, bool primary,
                   bool with_output) {
    const Window root = DefaultRootWindow(display_);
    XRRScreenResources* resources = XRRGetScreenResources(display_, root);
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display_, with_output ? 1 : 0);
    monitor->name = XInternAtom(display_, name.c_str(), False);
    monitor->primary = primary ? True : False;
    monitor->x = x;
    monitor->y = y;
    monitor->width = width;
    monitor->height = height;
    monitor->mwidth = width / 4;
    monitor->mheight = height / 4;
    if (with_output && resources && resources->noutput > 0) monitor->outputs[0] = resources->outputs[0];
    XRRSetMonitor(display_, root, monitor);
    XSync(display_, False);
    XRRFreeMonitors(monitor);
    if (resources) XRRFreeScreenResources(resources);
  }

 private:
  std::unique_ptr<Subprocess> process_;  // killed and reaped when the test ends
  std::string name_;
  std::string why_not_;
  Display* display_ = nullptr;
};

}  // namespace vesperine::test

#define VESPERINE_START_XVFB(server)                                      \
  ::vesperine::test::XvfbServer server;                                   \
  if (!server.ready()) GTEST_SKIP() << "no Xvfb: " << server.why_not()
