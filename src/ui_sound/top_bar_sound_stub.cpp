// Placeholder body until the sound panels are built.
#include "app/app.h"
#include "ui_sound/top_bar_sound.h"

namespace vesperine {

void top_bar_sound(App&, bool) {}

}  // namespace vesperine
