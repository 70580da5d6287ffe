/*
 * Builds FFmpeg input arguments for cameras and screens, with one implementation for Linux (v4l2
 * and x11grab) and one for avfoundation. A device string and a candidate number n give one
 * argument list ending in -i and the input, so a caller can step n from 0 when an attempt fails. A
 * Linux screen without valid geometry gives an empty list instead. The objects don't change once
 * built, so the factories at the end share them as const.
 */
#include "media/capture_inputs.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace vesperine {

namespace {

// screen_input doesn't read this flag; it takes the pointer choice as an argument, so a change
// shows only in argument lists built afterwards.
std::atomic<bool> g_show_mouse_pointer{true};

using Args = std::vector<std::string>;

// Copies each view into an owned string, so the pieces passed in need to live only for the call.
void append(Args& args, std::initializer_list<std::string_view> more) {
  for (std::string_view arg : more) args.emplace_back(arg);
}

// Parses "{w}x{h}+{x}+{y}" (the screen geometry the Linux device listing caches).
struct Geometry {
  std::string size;  // "{w}x{h}"
  std::string x, y;
};

// Empty text is refused, so a missing number, as in "x1080+0+0", fails the whole geometry.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// For "1920x1080+1920+0" the marks are at 4, 9 and 14, giving size "1920x1080", x "1920" and y
// "0". A negative offset such as "+-5" is refused because '-' is not a digit, and a third '+' is
// refused because it ends up inside y.
std::optional<Geometry> parse_geometry(std::string_view text) {
  const size_t cross = text.find('x');
  const size_t plus1 = text.find('+');
  // The order check keeps the length computed for h from wrapping below zero.
  if (cross == std::string_view::npos || plus1 == std::string_view::npos || plus1 < cross) {
    return std::nullopt;
  }
  const size_t plus2 = text.find('+', plus1 + 1);
  if (plus2 == std::string_view::npos) return std::nullopt;
  const std::string_view w = text.substr(0, cross);
  const std::string_view h = text.substr(cross + 1, plus1 - cross - 1);
  const std::string_view x = text.substr(plus1 + 1, plus2 - plus1 - 1);
  const std::string_view y = text.substr(plus2 + 1);
  if (!all_digits(w) || !all_digits(h) || !all_digits(x) || !all_digits(y)) return std::nullopt;
  return Geometry{std::string(text.substr(0, plus1)), std::string(x), std::string(y)};
}

// USB cameras and HDMI sticks offer MJPEG and YUYV; YUYV at 720p is often slow over USB 2, so
// MJPEG comes first. v4l2 quietly adjusts sizes and rates; only the input format is refused.
class LinuxCaptureInputs final : public CaptureInputs {
 public:
  explicit LinuxCaptureInputs(std::string display) : display_(std::move(display)) {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // Only the exact value "wayland" blocks screen capture; an unset variable allows it. It is
    // read once, when the object is built.
    screen_allowed_ = session == nullptr || std::string_view(session) != "wayland";
  }

  // Eight numbered cases plus the bare default at n = 8. A case added to the switch needs this
  // raised too, or a caller stopping at the count no longer reaches the default.
  unsigned camera_candidate_count() const override { return 9; }
  unsigned screen_candidate_count() const override { return 3; }

  Args camera_input(const std::string& input, unsigned n) const override {
    Args args{"-f", "v4l2"};
    switch (n) {
      case 0:
        append(args, {"-input_format", "mjpeg", "-framerate", "30", "-video_size", "1280x720"});
        break;
      case 1:
        append(args, {"-input_format", "mjpeg", "-framerate", "30", "-video_size", "1920x1080"});
        break;
      case 2:
        append(args, {"-input_format", "yuyv422", "-framerate", "30", "-video_size", "1280x720"});
        break;
      case 3:
        append(args, {"-input_format", "mjpeg", "-framerate", "30"});
        break;
      case 4:
        append(args, {"-framerate", "30"});
        break;
      case 5:
        append(args, {"-input_format", "mjpeg"});
        break;
      case 6:
        append(args, {"-framerate", "25"});
        break;
      case 7:
        append(args, {"-framerate", "60"});
        break;
      default:
        break;  // the driver's own default
    }
    // FFmpeg applies options to the input that follows them, so -i and the device come after
    // everything else.
    args.push_back("-i");
    args.push_back(input);
    return args;
  }

  Args screen_input(const std::string& index, unsigned n, bool pointer) const override {
    // Without the geometry of a listed monitor the screen is not connected any more; the whole
    // X screen would show the operator's own desktop instead.
    const auto geometry = parse_geometry(index);
    if (!geometry) return {};
    Args args{"-f", "x11grab", "-draw_mouse", pointer ? "1" : "0"};
    // n = 0 asks for 30 frames a second, n = 1 names no rate and n = 2 asks for 25.
    if (n == 0) append(args, {"-framerate", "30"});
    if (n >= 2) append(args, {"-framerate", "25"});
    append(args, {"-video_size", geometry->size, "-i"});
    // Display ":0" with x 1920 and y 0 becomes ":0+1920,0", so x11grab starts at that monitor's
    // corner.
    args.push_back(display_ + "+" + geometry->x + "," + geometry->y);
    return args;
  }

  bool screen_capture_allowed() const override { return screen_allowed_; }
  std::string screen_blocked_message() const override {
    return "This desktop session doesn't let Vesperine record the screen: open Cameras & screens "
           "for what to do";
  }

 private:
  std::string display_;
  bool screen_allowed_ = true;
};

// Holds no state, so one object serves all callers.
class AvfoundationCaptureInputs final : public CaptureInputs {
 public:
  unsigned camera_candidate_count() const override { return 9; }
  unsigned screen_candidate_count() const override { return 3; }

  Args camera_input(const std::string& input, unsigned n) const override {
    Args args{"-f", "avfoundation"};
    switch (n) {
      case 0:
        append(args, {"-framerate", "30", "-video_size", "1280x720", "-pixel_format", "uyvy422"});
        break;
      case 1:
        append(args, {"-framerate", "30", "-pixel_format", "uyvy422"});
        break;
      case 2:
        append(args, {"-pixel_format", "uyvy422"});
        break;
      case 3:
        append(args, {"-framerate", "25", "-pixel_format", "uyvy422"});
        break;
      case 4:
        append(args, {"-framerate", "60", "-pixel_format", "uyvy422"});
        break;
      case 5:
        // A rate of its own beside 60: avfoundation refuses a rate the device doesn't list, and
        // 59.94 doesn't match 60.
        append(args, {"-framerate", "59.94", "-pixel_format", "uyvy422"});
        break;
      case 6:
        append(args, {"-framerate", "50", "-pixel_format", "uyvy422"});
        break;
      case 7:
        append(args, {"-framerate", "24", "-pixel_format", "uyvy422"});
        break;
      case 8:
        append(args, {"-pixel_format", "nv12"});
        break;
      default:
        break;
    }
    args.push_back("-i");
    // avfoundation names its input as video:audio; "none" leaves sound out.
    args.push_back(input + ":none");
    return args;
  }

  Args screen_input(const std::string& index, unsigned n, bool pointer) const override {
    Args args{"-f", "avfoundation", "-capture_cursor", pointer ? "1" : "0"};
    if (n == 0) {
      append(args, {"-framerate", "30", "-pixel_format", "bgr0"});
    } else if (n == 1) {
      append(args, {"-pixel_format", "bgr0"});
    } else {
      // Reached for each n from 2 up; it changes the pixel format to nv12 and names the rate
      // again.
      append(args, {"-framerate", "30", "-pixel_format", "nv12"});
    }
    args.push_back("-i");
    args.push_back(index + ":none");
    return args;
  }

  bool screen_capture_allowed() const override { return true; }
  std::string screen_blocked_message() const override {
    return "macOS blocked screen recording for Vesperine: open Cameras & screens and follow the "
           "three steps";
  }
};

}  // namespace

std::shared_ptr<const CaptureInputs> linux_capture_inputs() {
  // Built on the first call and shared from then on, so a later change of DISPLAY is not seen. An
  // empty DISPLAY counts as unset and gives ":0".
  static const auto inputs = [] {
    const char* display = std::getenv("DISPLAY");
    return make_linux_capture_inputs(display != nullptr && *display != '\0' ? display : ":0");
  }();
  return inputs;
}

// Makes a new object on each call, for exactly the display given.
std::shared_ptr<const CaptureInputs> make_linux_capture_inputs(std::string display) {
  return std::make_shared<const LinuxCaptureInputs>(std::move(display));
}

std::shared_ptr<const CaptureInputs> avfoundation_capture_inputs() {
  static const auto inputs = std::make_shared<const AvfoundationCaptureInputs>();
  return inputs;
}

void set_show_mouse_pointer(bool on) { g_show_mouse_pointer.store(on); }
bool show_mouse_pointer() { return g_show_mouse_pointer.load(); }

}  // namespace vesperine
