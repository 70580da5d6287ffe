// Drawn pieces of the sound panels: the level meter and the buttons whose symbols the
// interface font lacks (previous and next track, look again). UI thread only.
#pragma once

#include <imgui.h>

#include "ui_sound/sound_rules.h"

namespace vesperine::ui {

ImU32 meter_color(MeterColor color);
// A bar `width` wide and 8 high: track (10,11,15), filled by the level.
void level_meter(float level, float width);

enum class ButtonIcon { Previous, Next, Refresh };
// A theme button 13-point high text size, at least 26 high, with a drawn symbol.
bool icon_button(const char* id, ButtonIcon icon);

}  // namespace vesperine::ui
