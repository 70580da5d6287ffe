// The real program on a private virtual X display, driven as an operator drives it: xdotool
// sends real key and mouse events, and the windows' pixels are read back from the X server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb_display.h"
#include "util/subprocess.h"

namespace vesperine::test {

inline constexpr const char* kMainWindowTitle = "Vesperine: church live & projection";
inline constexpr const char* kScreenWindowTitle = "Vesperine · In-church screen";

// A rectangle of a window's pixels, 0xRRGGBB each, rows top to bottom.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
};

// Pixels whose red, green or blue differ by more than `tolerance`; every pixel when the sizes differ.
size_t differing_pixels(const Pixels& a, const Pixels& b, int tolerance = 24);

class OperatorSession {
 public:
  OperatorSession();  // starts the X server; check ok()
  ~OperatorSession();
  bool ok() const;

  // Starts the program with `args` and a configuration folder of its own, and waits for its main
  // window; the id of that window, or empty.
  std::string start(const std::vector<std::string>& args);
  // Starts the program the same way, with `extra_env` ("NAME=value") added, and returns at once.
  bool launch(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {});
  // The settings file of the program's configuration folder (written by runs without --fresh).
  std::filesystem::path saved_file() const { return dir_ / "config/Vesperine/vesperine.json"; }
  // The id of the display's root window: what the screen shows.
  std::string root_window();
  bool program_running();
  // What the program has written to its standard error so far.
  std::string program_stderr() const;
  // The running program itself, as the system sees it (signals, its process id, its end).
  Subprocess* program() { return program_.get(); }
  // Asks the window to close as a window manager's close button or Alt+F4 does (a
  // WM_DELETE_WINDOW message); false when it could not be sent.
  bool ask_to_close(const std::string& window);

  // xdotool with `args` on this display; its standard output, empty on failure.
  std::string xdotool(const std::vector<std::string>& args);
  // The shown (mapped) windows of the program with that title.
  std::vector<std::string> windows_named(const std::string& title);
  std::string wait_for_window(const std::string& title, double timeout_s);

  Pixels grab(const std::string& window, int x, int y, int width, int height);
  // Waits until the main window is drawn and idle: two looks a second apart agree. Start-up
  // keeps drawing for a while on a busy machine (fonts, pictures, lists arriving), and a click's
  // first changed frame is not its last one, so a picture taken to compare with later is taken
  // once the window has settled. False when it did not within timeout_s.
  bool settled(const std::string& window, double timeout_s = 120);
  // Red + green + blue of one pixel of a window; -1 when it cannot be read.
  int brightness(const std::string& window, int x, int y);
  std::pair<int, int> size_of(const std::string& window);
  // Width x height of every picture in the window's _NET_WM_ICON property, in its order.
  std::vector<std::pair<long, long>> icon_sizes(const std::string& window);

 private:
  XvfbDisplay x_;
  void* display_ = nullptr;  // the Xlib connection (Display*)
  TempDir dir_;
  std::unique_ptr<Subprocess> program_;
};

}  // namespace vesperine::test
