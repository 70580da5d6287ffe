#include "platform/x11_connection.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace vesperine::x11 {

namespace {

// Called by Xlib for every error on a connection that carries this hook; returning True marks
// the error as handled, so the global handler (which by default ends the process) never runs.
int swallow_error(Display*, xError*, XExtCodes*, int* result) {
  *result = 0;
  return True;
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return nullptr;
  // A private pseudo-extension: its error hook sees every error of this connection first.
  if (XExtCodes* codes = XAddExtension(display)) {
    XESetError(display, codes->extension, swallow_error);
  }
  return std::unique_ptr<Connection>(new Connection(display));
}

Connection::~Connection() { XCloseDisplay(display_); }

}  // namespace vesperine::x11
