// The right column: on-air graphics, sound, and look and effects tabs. UI thread only.
#pragma once

namespace vesperine {

struct App;

void right_column(App& app);

}  // namespace vesperine
