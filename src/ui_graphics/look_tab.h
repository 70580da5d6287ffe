// The Look & effects tab of the right column. UI thread only.
#pragma once

#include "model/enums.h"

namespace vesperine {

struct App;
class Engine;

// The chips, the four cards and at most one look write-back a frame.
void look_tab(App& app);
// "Church screen" | "Stream": which output's look the tab edits.
void look_target_chips(App& app);
// The eight gradient buttons; a click puts that gradient behind output `index` at once.
void gradient_swatches(Engine& engine, Transition transition, int index);

}  // namespace vesperine
