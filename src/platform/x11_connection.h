// One private Xlib connection for a short listing (monitors, windows), opened and closed by
// its owner. Errors on this connection (a window that vanished between two requests) are
// swallowed by a hook that belongs to the connection itself, so the process-wide Xlib error
// handler, which the window toolkit also sets, is never touched.
#pragma once

#include <memory>
#include <string>

struct _XDisplay;

namespace vesperine::x11 {

class Connection {
 public:
  // display_name: ":1" and the like; empty means the DISPLAY environment variable.
  // Null when no X server answers.
  static std::unique_ptr<Connection> open(const std::string& display_name = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  _XDisplay* display() const { return display_; }

 private:
  explicit Connection(_XDisplay* display) : display_(display) {}
  _XDisplay* display_;
};

}  // namespace vesperine::x11
