// The on-air sound block of the top bar: a heading over the microphone pill and the music and
// video pill, each showing its state in words, colour and a small level bar. UI thread only.
#pragma once

#include <string_view>

#include "ui_sound/sound_rules.h"

namespace vesperine {

struct App;

// Draws the block at the current position; `compact` uses the short names.
void top_bar_sound(App& app, bool compact);

struct PillResponse {
  bool clicked = false;
  bool hovered = false;
};
// One pill: 30 high, at least 96 wide (60 compact).
PillResponse sound_status_pill(std::string_view name, std::string_view short_name, float level, PillState state,
                               bool compact);

}  // namespace vesperine
