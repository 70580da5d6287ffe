// Reference scenes of the renderer, shared by its golden-picture tests and its benchmarks:
// fixed live states, and a source of still pictures and camera frames made from numbers alone
// (no files, no FFmpeg).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/ports.h"
#include "model/live_state.h"

namespace vesperine::scenes {

// Pictures and frames made by pattern: "pattern:W:H" is a W x H picture of soft colour bands;
// every source key gives a frame of the same pattern at the frame size asked for.
class PatternSources final : public RenderSources {
 public:
  CaptureFramePtr latest_frame(std::string_view key) override;
  PictureLookup get_picture(const std::string& path) override;

  uint32_t frame_width = 1280;
  uint32_t frame_height = 720;

 private:
  std::map<std::string, PicturePtr> pictures_;
  std::map<std::string, CaptureFramePtr> frames_;
};

// The time every scene is drawn at, well after all of their start times.
inline constexpr double kSceneTime = 1000.0;

// The fresh-start welcome title slide on the default gradient.
LiveState welcome(uint32_t width, uint32_t height, bool mirror);
// A four-line lyrics slide with shadow and outline, lower third, ticker, logo with LIVE badge.
LiveState lyrics(uint32_t width, uint32_t height, bool mirror);
// A picture background with slow zoom and a scripture slide in the Cover layout.
LiveState scripture(uint32_t width, uint32_t height, bool mirror);
// The break with three ads (text card, picture, text card) and the countdown.
LiveState break_with_ads(uint32_t width, uint32_t height, bool mirror);
// The break slate without ads.
LiveState break_slate(uint32_t width, uint32_t height);
// A lyrics slide fading into the next over a still picture (Full layout), caught mid-fade at
// kSceneTime + 0 .. 0.5.
LiveState slide_fade(uint32_t width, uint32_t height, bool mirror);
// One picture background fading into another (no slow zoom, no text), caught mid-fade at
// kSceneTime + 0 .. 0.5.
LiveState background_fade(uint32_t width, uint32_t height, bool mirror);
// A picture background with slow zoom in the Full layout with no text: the picture visible
// under the vignette.
LiveState slow_zoom_full(uint32_t width, uint32_t height, bool mirror);
// The background fade with slow zoom on, as a fresh look has it: both pictures scaled.
LiveState zoomed_fade(uint32_t width, uint32_t height, bool mirror);
// Lyrics in the side panel with a corner camera, captions and a centred title card.
LiveState side_panel(uint32_t width, uint32_t height);

}  // namespace vesperine::scenes
