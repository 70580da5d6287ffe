// The On-air graphics tab of the right column. UI thread only.
#pragma once

#include "model/graphics.h"

namespace vesperine {

struct App;

// The five cards; sends at most one graphics edit to the engine, and only when something
// changed or was asked for.
void graphics_tab(App& app);
// "Show on" with the chips "Screen" and "Stream".
void show_on_toggle(Where& place);
// Takes the logo file chooser's answer once it has arrived.
void poll_logo_picker(App& app);

}  // namespace vesperine
