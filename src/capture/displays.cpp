/*
 * Converts between desktop geometry and tab-separated lines, in both directions. The writers turn
 * monitors and top-level windows into lines; the readers turn such lines into the display list and
 * the capture chooser's targets. Both sides flip y around the height of the first monitor or line,
 * so that entry has to stay first for positions to survive the round trip. The readers tolerate
 * bad input: short lines are dropped and unreadable numbers become 0. Window targets also depend
 * on screen lines and screen devices being in the same order, because they are matched by
 * position.
 */
#include "capture/displays.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/listing_text.h"
#include "util/numeric.h"
#include "util/text.h"

namespace vesperine {

namespace {

// Empty fields are kept, so "a\t\tb" gives three parts and an empty text gives one empty part. The
// parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Drops the carriage return of a CRLF line end, which would otherwise stick to the last field and
// spoil its number.
std::vector<std::string_view> lines_of(std::string_view text) {
  auto lines = split(text, '\n');
  for (auto& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return lines;
}

// Unreadable (or not finite) numbers count as 0.
float read_float(std::string_view field) {
  const auto value = parse_float(field);
  return value && std::isfinite(*value) ? *value : 0.0f;
}

double read_double(std::string_view field) {
  const auto value = parse_double(field);
  return value && std::isfinite(*value) ? *value : 0.0;
}

std::string whole(double value) { return fmt::format("{}", saturate_round<int64_t>(value)); }

struct ScreenBox {
  double x, y, width, height, scale;
};

}  // namespace

std::vector<DisplayInfo> fallback_displays(int first, int last) {
  std::vector<DisplayInfo> displays;
  for (int i = first; i <= last; ++i) displays.push_back({fmt::format("Display {}", i), {}});
  return displays;
}

std::vector<DisplayInfo> displays_from_lines(std::string_view raw) {
  const std::string text = utf8_lossy(raw);
  std::vector<std::vector<std::string_view>> kept;
  for (auto line : split(text, '\n')) {
    auto fields = split(line, '\t');
    // Six fields are the minimum because f[5], the height, is read below; further fields are
    // ignored.
    if (fields.size() >= 6) kept.push_back(std::move(fields));
  }
  if (kept.empty()) return fallback_displays();
  const float h0 = read_float(kept.front()[5]);
  std::vector<DisplayInfo> displays;
  // Numbers count the kept lines only, so a dropped line leaves no gap in the display names.
  for (size_t i = 0; i < kept.size(); ++i) {
    const auto& f = kept[i];
    const float x = read_float(f[2]), y = read_float(f[3]);
    const float width = read_float(f[4]), height = read_float(f[5]);
    displays.push_back({fmt::format("Display {} · {} ({})", i + 1, f[0], f[1]),
                        DisplayRect{x, h0 - (y + height), width, height}});
  }
  return displays;
}

std::vector<CaptureTarget> capture_targets_from_lines(
    const std::vector<CaptureDevice>& screen_devices, std::string_view raw) {
  std::vector<CaptureTarget> targets;
  for (const auto& device : screen_devices) {
    targets.push_back({device.id, device.label, "Whole screen", false});
  }

  // The lines and their fields are views into this string, so it has to live until the function
  // returns.
  const std::string text = utf8_lossy(raw);
  const auto lines = lines_of(text);
  std::vector<ScreenBox> screens;
  for (auto line : lines) {
    const auto f = split(line, '\t');
    // Screens are collected in a pass of their own, so window lines may come before or after them
    // in the text.
    if (f.size() < 7 || f[0] != "S") continue;
    // A scale that is unreadable, not finite or at most 1 counts as 1, so the pixel sizes below
    // never shrink.
    const auto scale = parse_double(f[6]);
    screens.push_back({read_double(f[2]), read_double(f[3]), read_double(f[4]),
                       read_double(f[5]), scale && std::isfinite(*scale) && *scale > 1.0 ? *scale : 1.0});
  }
  const double h0 = screens.empty() ? 0.0 : screens.front().height;

  for (auto line : lines) {
    const auto f = split(line, '\t');
    if (f.size() < 7 || f[0] != "W") continue;
    const std::string_view owner = f[1], title = f[2];
    const double X = read_double(f[3]), Y = read_double(f[4]);
    const double W = read_double(f[5]), H = read_double(f[6]);
    if (to_lower(owner).find("vesperine") != std::string::npos) continue;
    if (W < 120 || H < 80) continue;
    // A window belongs to the screen holding its centre. The right and bottom edges are excluded,
    // so with screens side by side at 0 and 1920, a centre at x = 1920 goes to the second one
    // only.
    const double cx = X + W / 2, cy = Y + H / 2;
    std::optional<size_t> held;
    for (size_t m = 0; m < screens.size(); ++m) {
      const ScreenBox& s = screens[m];
      const double top = h0 - (s.y + s.height);
      if (s.x <= cx && cx < s.x + s.width && top <= cy && cy < top + s.height) {
        held = m;
        break;
      }
    }
    // Position m in the screen lines stands for screen_devices[m]. A window on a screen with no
    // matching device is skipped, as is one whose centre lies on no screen.
    if (!held || *held >= screen_devices.size()) continue;
    const ScreenBox& s = screens[*held];
    const CaptureDevice& device = screen_devices[*held];
    const double k = s.scale;
    const double top = h0 - (s.y + s.height);
    // Positions become pixels relative to the screen's top left corner, and size is cut at its far
    // edges. With a 1920 wide screen at x = 0 and scale 2, a window at X = 1500 with W = 800 gets
    // x0 = 3000, sw = 3840 and w = min(1600, 840) = 840.
    const double x0 = (X - s.x) * k > 0 ? (X - s.x) * k : 0.0;
    const double y0 = (Y - top) * k > 0 ? (Y - top) * k : 0.0;
    const double sw = s.width * k, sh = s.height * k;
    const double w = std::min(W * k, sw - x0), h = std::min(H * k, sh - y0);
    // The screen number from the device's label "Screen {n+1}".
    uint64_t n = 0;
    // "Screen 2" gives n = 1; a label of another form leaves n at 0.
    if (device.label.starts_with("Screen ")) {
      if (auto shown = parse_uint64(std::string_view(device.label).substr(7)); shown && *shown > 0) {
        n = *shown - 1;
      }
    }
    const std::string label =
        title.empty() ? std::string(owner) : fmt::format("{} · {}", owner, title);
    targets.push_back({fmt::format("window:@{},{},{},{},{},{},{}|{}", n, whole(x0), whole(y0),
                                   whole(w), whole(h), whole(sw), whole(sh), label),
                       label,
                       fmt::format("\nWindow on {} ({}×{})", device.label, whole(W), whole(H)),
                       true});
  }
  return targets;
}

std::string display_lines(const std::vector<Monitor>& monitors) {
  std::string text;
  if (monitors.empty()) return text;
  // 64-bit arithmetic keeps y + height from overflowing int at extreme monitor positions.
  const int64_t h0 = monitors.front().height;
  for (const Monitor& m : monitors) {
    // With a first monitor 1080 high, one at y = 200 with height 600 is written with y = 1080 -
    // (200 + 600) = 280, and the reader gets back 1080 - (280 + 600) = 200.
    if (!text.empty()) text += '\n';
    text += fmt::format("{}\t{}x{}\t{}\t{}\t{}\t{}", clean_listing_text(m.name), m.width,
                        m.height, m.x, h0 - (int64_t{m.y} + m.height), m.width, m.height);
  }
  return text;
}

std::string window_lines(const std::vector<Monitor>& monitors,
                         const std::vector<TopWindow>& windows) {
  std::string text;
  // Puts the line break between lines rather than after each, so the text has no empty last line.
  auto add = [&text](const std::string& line) {
    if (!text.empty()) text += '\n';
    text += line;
  };
  const int64_t h0 = monitors.empty() ? 0 : monitors.front().height;
  for (size_t s = 0; s < monitors.size(); ++s) {
    const Monitor& m = monitors[s];
    add(fmt::format("S\t{}\t{}\t{}\t{}\t{}\t1", s, m.x, h0 - (int64_t{m.y} + m.height), m.width,
                    m.height));
  }
  for (const TopWindow& w : windows) {
    // Window bounds go out unflipped, since the reader takes them as measured from the top left.
    add(fmt::format("W\t{}\t{}\t{}\t{}\t{}\t{}", clean_listing_text(w.owner),
                    clean_listing_text(w.title), w.x, w.y, w.width, w.height));
  }
  return text;
}

}  // namespace vesperine
