// Everything on the two outputs and on air at this moment. The engine owns the one live
// LiveState behind its lock; everyone else works on copies. Default construction gives the
// state of a fresh start.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "model/background.h"
#include "model/color.h"
#include "model/enums.h"
#include "model/graphics.h"
#include "model/slide.h"

namespace vesperine {

// Text styling of one output. Defaults are those of output 0.
struct Look {
  SlideFont font = SlideFont::Serif;
  Rgb color = kWhite;
  float size = 1.0f;  // text size factor, 1 = normal
  bool shadow = true;
  bool outline = false;
  bool boxed = false;
  bool uppercase_lyrics = false;
  SlideLayout layout = SlideLayout::Full;
  float dim = 0.25f;  // darkening behind text in the Full layout, 0..1
  bool vignette = true;
  bool slow_zoom = true;

  friend bool operator==(const Look&, const Look&) = default;
};

// What one output shows. Defaults are those of output 0.
struct OutputLive {
  Background background = default_background();
  std::optional<Background> prev_background;
  double bg_t0 = kLongAgo;
  std::optional<Slide> slide;  // none = no text
  std::optional<Slide> prev_slide;
  double slide_t0 = kLongAgo;
  Transition transition = Transition::Fade;
  Look look;
  bool black = false;
  double black_t0 = kLongAgo;
  std::optional<Background> pip;
  PipLayout pip_layout = PipLayout::Off;  // always Off while pip is none
  double pip_t0 = kLongAgo;
  bool clean = false;  // picture only: slide text and graphics hidden
  double clean_t0 = kLongAgo;
  float pip_size = 0.36f;  // corner picture width as a fraction of the frame width
  uint8_t pip_corner = 1;  // 0 top left, 1 top right, 2 bottom left, 3 bottom right

  friend bool operator==(const OutputLive&, const OutputLive&) = default;
};

// Framing of one camera source.
struct CamAdjust {
  float zoom = 1.0f;  // 1 = whole picture
  float x = 0.0f;
  float y = 0.0f;

  friend bool operator==(const CamAdjust&, const CamAdjust&) = default;
};

// Output 1's fresh state: Sans text in the lower-third layout.
OutputLive default_stream_output();

struct LiveState {
  std::array<OutputLive, 2> outputs{OutputLive{}, default_stream_output()};  // 0 screen, 1 stream
  bool mirror = true;  // same picture on both outputs
  LowerThird lower_third;
  TitleCard title;
  Caption caption;
  Ticker ticker;
  LogoBug logo;
  BreakScene brk;
  bool is_live = false;
  std::array<uint32_t, 2> canvas{1280, 720};  // frame width, height
  uint64_t version = 1;                        // incremented by every engine operation
  std::map<std::string, CamAdjust> cam_adjust;  // keyed by capture device id

  // The state of a fresh start (the same as LiveState{}).
  static LiveState defaults() { return LiveState{}; }

  friend bool operator==(const LiveState&, const LiveState&) = default;
};

}  // namespace vesperine
