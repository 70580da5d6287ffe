/*
 * Decides what the panel says and offers, from plain values and without drawing anything or
 * keeping state. The tile code fills a TileFacts and gets back a text and tone from tile_state,
 * while tile_badge and on_air_text read the live outputs directly. Whether a source has been
 * silent too long is judged by one shared limit in tile_state and needs_help, so the tile's
 * warning and the help box appear at the same moment. The returned string views point at string
 * literals and stay valid for the whole run.
 */
#include "ui_sources/sources_rules.h"

#include <algorithm>
#include <cmath>

#include "media/source_keys.h"
#include "util/text.h"
#include "util/wording.h"

namespace vesperine {

namespace {

constexpr double kNoPictureSeconds = 6.0;
constexpr uint8_t kFailuresBeforeAdvice = 3;

// A source is on an output as its main picture or as the second one; both count for the badge.
bool shows(const OutputLive& output, const Background& source) {
  return output.background == source || (output.pip && *output.pip == source);
}

}  // namespace

std::optional<std::string> preview_source_key(const Background& source) {
  if (const auto* camera = source.get_if<Background::Camera>()) return "c:" + camera->id;
  if (const auto* video = source.get_if<Background::Video>()) return video_source_key(video->path, 1, 0);
  return std::nullopt;
}

bool is_screen_id(std::string_view id) { return id.starts_with("screen:") || id.starts_with("window:"); }

TileText tile_state(const TileFacts& f) {
  if (f.kind == TileKind::Camera && f.screen && !f.screen_access) return {"Needs screen permission", TileTone::Amber};
  if (f.kind == TileKind::Picture) {
    // A file that cannot be read says so instead of waiting for ever.
    if (f.picture_failed) return {"Can't open this picture", TileTone::Red};
    return {"Starting\u2026", TileTone::Muted};
  }
  if (!f.current_screen) return {"Click to view live", TileTone::Muted};
  if (f.has_error) return {"Can't open: see help", TileTone::Red};
  if (f.waiting && f.waiting_seconds > kNoPictureSeconds) return {"No picture yet: allow access?", TileTone::Amber};
  // A video runs only while it is previewed; until then nothing is starting.
  if (!f.requested) return {"Click to preview", TileTone::Muted};
  return {"Starting\u2026", TileTone::Muted};
}

std::optional<std::string_view> tile_badge(const Background& source, const LiveState& live) {
  const bool screen = shows(live.outputs[0], source);
  const bool stream = shows(live.outputs[1], source);
  // When mirrored, output 1 is ignored, so a source left over there gets no badge.
  if (live.mirror) return screen ? std::optional<std::string_view>("ON AIR") : std::nullopt;
  if (screen && stream) return "ON AIR";
  if (screen) return "ON SCREEN";
  if (stream) return "ON STREAM";
  return std::nullopt;
}

// The 10 is the gap between the two tiles: 410 gives 200. A list of 12 or less gives 1, so the
// width never reaches zero.
float tile_width(float list_width) { return std::max((list_width - 10.0f) / 2.0f, 1.0f); }

std::string on_air_text(const OutputLive& output) {
  std::string text = output.background.short_label();
  if (!output.pip) return text;
  if (output.pip_layout == PipLayout::Corner) text += " + " + output.pip->short_label() + " in the corner";
  if (output.pip_layout == PipLayout::Side) text += " | " + output.pip->short_label() + " side by side";
  return text;
}

// Output 1 is chosen only for stream-only clicks with separate outputs; while mirrored, the choice
// falls back to output 0.
int corner_output(ClickTarget target, bool mirror) { return target == ClickTarget::StreamOnly && !mirror ? 1 : 0; }

// Sizes are floats that may have been rounded on the way, so equality is too strict. The presets
// lie at least 0.10 apart, so 0.355 matches 0.36 and no value can match two of them.
bool corner_size_selected(float current, float value) { return std::fabs(current - value) < 0.01f; }

HelpKind help_kind(const Background& source) {
  if (source.is<Background::Video>()) return HelpKind::Video;
  if (const auto* camera = source.get_if<Background::Camera>(); camera && is_screen_id(camera->id)) {
    return HelpKind::Screen;
  }
  return HelpKind::Camera;
}

HelpTexts help_texts(HelpKind kind) {
  switch (kind) {
    case HelpKind::Screen:
      return {"The screen picture isn't coming through",
              "Screen capture needs a desktop that lets programs record the screen (an X11 session). If this "
              "computer logs in to a Wayland session, choose the Xorg session on the login screen. Then press Try "
              "again."};
    case HelpKind::Video:
      return {"The video isn't playing",
              "Check that the video file is still on this computer and plays in another video player. Then press "
              "Try again."};
    case HelpKind::Camera: break;
  }
  return {"The camera picture isn't coming through",
          "Check the camera's cable and close other apps that use the camera, such as video calls. Then press Try "
          "again."};
}

bool needs_help(bool has_error, bool waiting, double waiting_seconds) {
  return has_error || (waiting && waiting_seconds > kNoPictureSeconds);
}

// Counts characters, not bytes: for "Müller" and 2 the result is "Mü", three bytes long. A text
// shorter than `n` comes back whole.
std::string first_chars(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t count = 0; pos < text.size() && count < n; ++count) utf8_next(text, pos);
  return std::string(text.substr(0, pos));
}

CamAdjust sane_framing(const CamAdjust& edited, const CamAdjust& before) {
  const auto keep = [](float value, float old, float lo, float hi) {
    // The test must come before the clamp, since std::clamp lets NaN through. A zoom of NaN after
    // 2.5 gives 2.5, and 5 gives 4. If the old value is not finite either, the lower bound is
    // used.
    if (!std::isfinite(value)) value = std::isfinite(old) ? old : lo;
    return std::clamp(value, lo, hi);
  };
  return CamAdjust{keep(edited.zoom, before.zoom, 1.0f, 4.0f), keep(edited.x, before.x, -1.0f, 1.0f),
                   keep(edited.y, before.y, -1.0f, 1.0f)};
}

std::string stalled_names(const std::vector<StalledCamera>& cameras) {
  std::vector<std::string> names;
  for (const StalledCamera& camera : cameras) names.push_back(camera.name);
  return join_names(names);
}

bool usb_card_needed(const std::vector<StalledCamera>& cameras, const std::map<std::string, uint8_t>& failures,
                     bool fix_needed) {
  // Needed before all_of, which is true for an empty list and would show the card with no camera
  // to name.
  if (cameras.empty()) return false;
  if (fix_needed) return true;
  // A camera without an entry counts as not failed. With failures of 3 and 2 the card stays hidden
  // until the second camera reaches 3.
  return std::all_of(cameras.begin(), cameras.end(), [&](const StalledCamera& camera) {
    const auto it = failures.find(failure_key(camera));
    return it != failures.end() && it->second >= kFailuresBeforeAdvice;
  });
}

// Only the label is lower-cased here, so the caller must pass the search text in lower case
// already; "Notes" would not match the label "My Notes".
bool chooser_filter(const CaptureTarget& target, bool want_window, std::string_view search_lower) {
  if (target.is_window != want_window) return false;
  if (search_lower.empty()) return true;
  return to_lower(target.label).find(search_lower) != std::string::npos;
}

}  // namespace vesperine
