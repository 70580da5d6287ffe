// Small pieces of the top bar that the monitors' and slides' headers and the status line use.
#pragma once

#include "engine/click_target.h"
#include "model/live_state.h"
#include "ui_outputs/row_layout.h"

namespace vesperine {

// BLACK and BREAK badges of a monitor header, placed right to left in `row`.
void monitor_badges(int output, const OutputLive& shown, const BreakScene& brk, RowLayout& row);

// The right side of the slides header, placed right to left in `row`: in same-picture mode the
// hint (only while the slides are shown), else the three "Clicks go to" chips and their label.
void click_target_chips(bool mirror, ClickTarget& target, bool sources_open, RowLayout& row);
// The width click_target_chips takes (items and the spaces between them).
float click_target_chips_width(bool mirror, bool sources_open);

// "→ next  ← back  B black  Esc clear", 12 points, muted, placed right to left in `row`.
void key_hint(RowLayout& row);

}  // namespace vesperine
