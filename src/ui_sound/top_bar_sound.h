// The on-air sound block of the top bar. UI thread only.
#pragma once

namespace vesperine {

struct App;

void top_bar_sound(App& app, bool compact);

}  // namespace vesperine
