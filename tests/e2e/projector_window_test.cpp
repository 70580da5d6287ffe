// The in-church output window of the real program on a private virtual X display: found as a
// window of the "vesperine" class, read back pixel by pixel from the X server.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"
#include "util/subprocess.h"

// Last: Xlib defines macros (Status, None, Bool) that would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vesperine::test {
namespace {

bool wait_until(const std::function<bool()>& done, double timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// An Xvfb of its own, on the first free display number (it tells which).
class PrivateXServer {
 public:
  PrivateXServer() {
    SpawnOptions options;
    options.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
    options.pipe_stdout = true;
    options.stderr_to_null = true;
    auto spawned = Subprocess::spawn(options);
    if (!spawned) return;
    process_ = std::move(spawned).value();
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{process_->stdout_fd(), POLLIN, 0};
      if (::poll(&fd, 1, 200) <= 0) continue;
      char buffer[32];
      const ssize_t n = ::read(process_->stdout_fd(), buffer, sizeof(buffer));
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    if (const size_t end = text.find('\n'); end != std::string::npos) display_ = std::string(":").append(text, 0, end);
  }
  ~PrivateXServer() {
    if (process_) process_->stop(3.0);
  }
  const std::string& display() const { return display_; }  // empty: no server

 private:
  std::unique_ptr<Subprocess> process_;
  std::string display_;
};

class ProjectorWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
    x_display_ = XOpenDisplay(x_.display().c_str());
    ASSERT_NE(x_display_, nullptr);
  }
  void TearDown() override {
    if (program_) program_->stop(5.0);
    if (x_display_) XCloseDisplay(x_display_);
  }
  void start_program(const std::vector<std::string>& args) {
    SpawnOptions options;
    options.argv = {VESPERINE_PROGRAM};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.extra_env = {"DISPLAY=" + x_.display(), "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
    options.stdout_to_null = options.stderr_to_null = true;
    auto spawned = Subprocess::spawn(options);
    ASSERT_TRUE(spawned) << spawned.error();
    program_ = std::move(spawned).value();
  }
  std::string xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env", "DISPLAY=" + x_.display(), "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto run = run_and_capture(argv, 20.0);
    return run && run->status.success() ? run->out : std::string();
  }
  // The program's windows (class "vesperine") whose title is `title`.
  std::vector<std::string> windows_named(const std::string& title) {
    std::vector<std::string> found;
    std::istringstream ids(xdotool({"search", "--class", "vesperine"}));
    for (std::string id; ids >> id;) {
      std::string name = xdotool({"getwindowname", id});
      while (!name.empty() && name.back() == '\n') name.pop_back();
      if (name == title) found.push_back(id);
    }
    return found;
  }
  std::pair<int, int> size_of(const std::string& id) {
    int width = 0, height = 0;
    std::istringstream lines(xdotool({"getwindowgeometry", "--shell", id}));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    return {width, height};
  }
  // Red + green + blue of one pixel of a window, read from the X server.
  int brightness(const std::string& id, int x, int y) {
    XImage* image = XGetImage(x_display_, static_cast<Window>(std::stoul(id)), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const int sum = static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff));
    XDestroyImage(image);
    return sum;
  }
  // Width x height of every picture in the window's _NET_WM_ICON property, in its order.
  std::vector<std::pair<long, long>> icon_sizes(const std::string& id) {
    std::vector<std::pair<long, long>> sizes;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(x_display_, "_NET_WM_ICON", False);
    if (XGetWindowProperty(x_display_, static_cast<Window>(std::stoul(id)), icon, 0, 1 << 20, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success) {
      return sizes;
    }
    // Format-32 properties arrive as longs: width, height, then width x height pixels, repeated.
    const long* values = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; data && format == 32 && i + 2 <= count;) {
      const long w = values[i], h = values[i + 1];
      if (w <= 0 || h <= 0 || i + 2 + static_cast<unsigned long>(w * h) > count) break;
      sizes.emplace_back(w, h);
      i += 2 + static_cast<unsigned long>(w * h);
    }
    if (data) XFree(data);
    return sizes;
  }
  std::string wait_for_output_window() {
    std::string id;
    wait_until(
        [&] {
          const auto found = windows_named("Vesperine · In-church screen");
          if (!found.empty()) id = found.front();
          return !id.empty();
        },
        90.0);
    return id;
  }

  PrivateXServer x_;
  Display* x_display_ = nullptr;
  TempDir dir_;
  std::unique_ptr<Subprocess> program_;
};

TEST_F(ProjectorWindowTest, WindowModeShowsTheInChurchPictureLetterboxed) {
  start_program({"--fresh", "--projector", "window"});
  const std::string id = wait_for_output_window();
  ASSERT_FALSE(id.empty()) << "no in-church window of class vesperine";
  EXPECT_EQ(windows_named("Vesperine: church live & projection").size(), 1u);
  EXPECT_EQ(size_of(id), std::make_pair(960, 540));
  // Both windows carry the program's icon, the largest picture first.
  for (const std::string& window : {id, windows_named("Vesperine: church live & projection").at(0)}) {
    const auto sizes = icon_sizes(window);
    ASSERT_FALSE(sizes.empty()) << "no icon on window " << window;
    EXPECT_EQ(sizes.front(), std::make_pair(256L, 256L));
  }
  // The welcome slide reaches the window (the picture fills a 16:9 window).
  EXPECT_TRUE(wait_until([&] { return brightness(id, 480, 270) > 40 && brightness(id, 480, 10) > 20; }, 30.0))
      << brightness(id, 480, 270);

  // A square window gets black bars above and below the picture (218.75 each at 1000 × 1000).
  xdotool({"windowsize", id, "1000", "1000"});
  ASSERT_TRUE(wait_until([&] { return size_of(id) == std::make_pair(1000, 1000); }, 20.0));
  EXPECT_TRUE(wait_until(
      [&] {
        return brightness(id, 500, 100) == 0 && brightness(id, 500, 900) == 0 && brightness(id, 500, 500) > 40 &&
               brightness(id, 500, 240) > 20;
      },
      30.0))
      << brightness(id, 500, 100) << " " << brightness(id, 500, 500) << " " << brightness(id, 500, 240);
}

TEST_F(ProjectorWindowTest, FullScreenWithOneDisplayOpensAWindowInstead) {
  start_program({"--fresh", "--projector", "full"});
  const std::string id = wait_for_output_window();
  ASSERT_FALSE(id.empty()) << "no in-church window of class vesperine";
  // The only display holds the operator's window: the picture must not cover it.
  EXPECT_EQ(size_of(id), std::make_pair(960, 540));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(windows_named("Vesperine · In-church screen").size(), 1u);
  EXPECT_EQ(size_of(id), std::make_pair(960, 540));
}

}  // namespace
}  // namespace vesperine::test
