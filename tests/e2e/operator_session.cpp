/*
 * Runs the program on a private X display and works it from outside, as an operator would. Input
 * and window lookups go through xdotool child processes, while pictures, the icon property and the
 * close request use this class's own Xlib connection. Window ids pass between the two as decimal
 * strings, so an id found by a title search can go straight into a grab. A session has to be ok()
 * before its windows are read, and failed grabs come back as empty pictures that the polling
 * callers simply try again.
 */
#include "e2e/operator_session.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

// Last: Xlib defines macros (Status, None, Bool) that would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vesperine::test {

size_t differing_pixels(const Pixels& a, const Pixels& b, int tolerance) {
  // Pictures of different sizes count as more than wholly different, so a failed, empty grab
  // against a 10 x 10 picture gives 101. Two empty pictures give 0, which is why callers that wait
  // for stillness also check the width.
  if (a.width != b.width || a.height != b.height) return std::max(a.rgb.size(), b.rgb.size()) + 1;
  size_t count = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    for (int shift : {16, 8, 0}) {
      const int pa = static_cast<int>((a.rgb[i] >> shift) & 0xff), pb = static_cast<int>((b.rgb[i] >> shift) & 0xff);
      if (std::abs(pa - pb) > tolerance) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// The error handler belongs to the whole process, not to this connection, and stays in place after
// the session ends. Xlib's default handler would exit.
OperatorSession::OperatorSession() {
  if (x_.ok()) display_ = XOpenDisplay(x_.name().c_str());
  // A window that is not mapped yet (or already gone) makes a read fail: an empty picture, not
  // the end of the test program.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

// The program is stopped while its display is still there, and the connection closes before the
// member x_ is destroyed.
OperatorSession::~OperatorSession() {
  if (program_) program_->stop(5.0);
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool OperatorSession::ok() const { return display_ != nullptr; }

std::string OperatorSession::start(const std::vector<std::string>& args) {
  if (!launch(args)) return {};
  return wait_for_window(kMainWindowTitle, 120);
}

bool OperatorSession::launch(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
  SpawnOptions options;
  // The shell only sends the program's messages to a file and becomes the program (exec).
  options.argv = {"sh", "-c", "exec \"$0\" \"$@\" 2>>\"$VESPERINE_TEST_STDERR\"", VESPERINE_PROGRAM};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.extra_env = {"DISPLAY=" + x_.name(), "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                       "VESPERINE_TEST_STDERR=" + (dir_ / "program-stderr.txt").string()};
  options.extra_env.insert(options.extra_env.end(), extra_env.begin(), extra_env.end());
  options.stdout_to_null = true;
  auto spawned = Subprocess::spawn(options);
  if (!spawned) return false;
  program_ = std::move(spawned).value();
  return true;
}

// The file is opened for appending, so after several launches in one session it holds the messages
// of them all.
std::string OperatorSession::program_stderr() const {
  std::error_code error;
  if (!std::filesystem::exists(dir_ / "program-stderr.txt", error)) return {};
  return read_file(dir_ / "program-stderr.txt");
}

std::string OperatorSession::root_window() {
  if (!display_) return {};
  return std::to_string(DefaultRootWindow(static_cast<Display*>(display_)));
}

bool OperatorSession::program_running() { return program_ && !program_->try_wait(); }

bool OperatorSession::settled(const std::string& window, double timeout_s) {
  Pixels last;
  return wait_until(
      [&] {
        Pixels now = grab(window, 0, 0, 1600, 940);
        // The first poll compares with an empty picture and cannot pass, so two matching grabs
        // about a second apart are needed. The width test comes first because an empty grab has no
        // pixel to index. The pixel at (200, 800) must not be black, or a window that has drawn
        // nothing yet would count as settled.
        const bool same = now.width == 1600 && differing_pixels(now, last) < 50 && now.rgb[800 * 1600 + 200] != 0;
        last = std::move(now);
        if (!same) pause_s(1);
        return same;
      },
      timeout_s);
}

bool OperatorSession::ask_to_close(const std::string& window) {
  auto* display = static_cast<Display*>(display_);
  if (!display || window.empty()) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(std::stoul(window));
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window. True means only that it was sent; the program may still ask or refuse.
  const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
  return sent != 0;
}


// A failed run and one that printed nothing both give an empty string.
std::string OperatorSession::xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"env", "DISPLAY=" + x_.name(), "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto run = run_and_capture(argv, 30.0);
  return run && run->status.success() ? run->out : std::string();
}

std::vector<std::string> OperatorSession::windows_named(const std::string& title) {
  std::vector<std::string> found;
  std::istringstream ids(xdotool({"search", "--onlyvisible", "--class", "vesperine"}));
  for (std::string id; ids >> id;) {
    std::string name = xdotool({"getwindowname", id});
    while (!name.empty() && name.back() == '\n') name.pop_back();
    // The class search finds all the program's visible windows, so the exact title picks one out.
    // A window that closes between the two calls yields an empty name.
    if (name == title) found.push_back(id);
  }
  return found;
}

std::string OperatorSession::wait_for_window(const std::string& title, double timeout_s) {
  std::string id;
  wait_until(
      [&] {
        const auto found = windows_named(title);
        if (!found.empty()) id = found.front();
        return !id.empty();
      },
      timeout_s);
  return id;
}

Pixels OperatorSession::grab(const std::string& window, int x, int y, int width, int height) {
  Pixels pixels;
  auto* display = static_cast<Display*>(display_);
  // The rectangle must lie wholly inside a viewable window: X refuses the request otherwise
  // instead of clipping it. An empty id makes stoul throw.
  XImage* image = XGetImage(display, static_cast<Window>(std::stoul(window)), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.rgb.reserve(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) pixels.rgb.push_back(XGetPixel(image, col, row) & 0xffffff);
  }
  XDestroyImage(image);
  return pixels;
}

// The sum of the three channels, 0 to 765, or -1 when the grab failed: 0x3dd68c gives 61 + 214 +
// 140 = 415.
int OperatorSession::brightness(const std::string& window, int x, int y) {
  const Pixels pixel = grab(window, x, y, 1, 1);
  if (pixel.rgb.empty()) return -1;
  const uint32_t rgb = pixel.rgb.front();
  return static_cast<int>(((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff));
}

// Stays {0, 0} when xdotool fails, for instance because the window is gone.
std::pair<int, int> OperatorSession::size_of(const std::string& window) {
  int width = 0, height = 0;
  std::istringstream lines(xdotool({"getwindowgeometry", "--shell", window}));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
  }
  return {width, height};
}

std::vector<std::pair<long, long>> OperatorSession::icon_sizes(const std::string& window) {
  std::vector<std::pair<long, long>> sizes;
  auto* display = static_cast<Display*>(display_);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  // The length limit counts 32-bit units, so up to 4 MiB is read. A window without the property
  // still returns Success, with format 0 and no data, which the loop condition handles.
  if (XGetWindowProperty(display, static_cast<Window>(std::stoul(window)), icon, 0, 1 << 20, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success) {
    return sizes;
  }
  // Format-32 properties arrive as longs: width, height, then width x height pixels, repeated.
  const long* values = reinterpret_cast<const long*>(data);
  for (unsigned long i = 0; data && format == 32 && i + 2 <= count;) {
    const long w = values[i], h = values[i + 1];
    // Stops at an icon whose pixels run past the data read. A 16 x 16 icon takes 2 + 256 values,
    // so the next one starts at 258.
    if (w <= 0 || h <= 0 || i + 2 + static_cast<unsigned long>(w * h) > count) break;
    sizes.emplace_back(w, h);
    i += 2 + static_cast<unsigned long>(w * h);
  }
  if (data) XFree(data);
  return sizes;
}

}  // namespace vesperine::test
