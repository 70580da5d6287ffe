// The right column: on-air graphics, sound, and look and effects tabs. UI thread only.
#pragma once

namespace vesperine {

struct App;

// The tab chips, 8 points of space and the scroll area "right" with the current tab's cards.
void right_column(App& app);
// "On-air graphics", "Sound", "Look & effects"; a click switches at once.
void right_column_tabs(App& app);
// The cards of the current tab.
void right_column_body(App& app);

}  // namespace vesperine
