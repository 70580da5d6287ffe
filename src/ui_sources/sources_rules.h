// The rules of the Cameras & screens panel, its preview and the capture chooser that need no
// window: source keys of a selection, tile texts and badges, the corner-picture choices, the
// help when a source gives no picture, and the chooser's search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_device.h"
#include "capture/displays.h"
#include "engine/click_target.h"
#include "model/background.h"
#include "model/live_state.h"

namespace vesperine {

// "c:{id}" for a camera, the video key (looping, no sound) for a video; none for anything else.
std::optional<std::string> preview_source_key(const Background& source);
// A camera id of a screen or window ("screen:..." or "window:...").
bool is_screen_id(std::string_view id);

// ---- Tiles ----
enum class TileKind : uint8_t { Camera, Video, Picture };
enum class TileTone : uint8_t { Muted, Amber, Red };
struct TileFacts {
  TileKind kind = TileKind::Camera;
  bool screen = false;          // a camera id of a screen or window
  bool screen_access = true;    // the desktop lets the program record screens
  bool current_screen = true;   // Media::is_current_screen of the key
  bool requested = true;        // the panel asks for this source to run
  bool has_error = false;       // Media::source_error has a message
  bool waiting = false;         // Media::source_waiting
  double waiting_seconds = 0;
  bool picture_failed = false;  // the picture cache could not read the file
};
struct TileText {
  std::string_view text;
  TileTone tone = TileTone::Muted;
};
// What a tile without a picture says.
TileText tile_state(const TileFacts& facts);
// The badge of a tile: "ON AIR", "ON SCREEN", "ON STREAM" or none.
std::optional<std::string_view> tile_badge(const Background& source, const LiveState& live);
// Tile width and height for a list `width` wide: two to a row, 16:9.
float tile_width(float list_width);

// "Gradient + Cam 1 in the corner", "Gradient | Cam 1 side by side" or the background alone.
std::string on_air_text(const OutputLive& output);

// ---- Preview ----
// The output whose corner picture the size and place chips show.
int corner_output(ClickTarget target, bool mirror);
inline constexpr float kCornerSizes[3] = {0.26f, 0.36f, 0.48f};
bool corner_size_selected(float current, float value);

enum class HelpKind : uint8_t { Camera, Screen, Video };
struct HelpTexts {
  std::string_view title;
  std::string_view text;
};
HelpKind help_kind(const Background& source);
HelpTexts help_texts(HelpKind kind);
// The help box shows for an error, or after more than 6 s without a first frame.
bool needs_help(bool has_error, bool waiting, double waiting_seconds);
// The first `n` characters of a message (never a broken character).
std::string first_chars(std::string_view text, size_t n);
// The framing after the sliders: clamped to its ranges; a non-finite value keeps the old one.
CamAdjust sane_framing(const CamAdjust& edited, const CamAdjust& before);

// ---- Cameras that are plugged in but do not start ----
// Their names joined by ", ".
std::string stalled_names(const std::vector<StalledCamera>& cameras);
// The USB camera card shows when a fix is needed or every stalled camera failed three times.
bool usb_card_needed(const std::vector<StalledCamera>& cameras, const std::map<std::string, uint8_t>& failures,
                     bool fix_needed);

// ---- Capture chooser ----
// The target is of the wanted kind and its label, lower-cased, holds `search_lower`.
bool chooser_filter(const CaptureTarget& target, bool want_window, std::string_view search_lower);

}  // namespace vesperine
