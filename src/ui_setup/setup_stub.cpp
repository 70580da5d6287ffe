// Placeholder body until the Stream setup window is built.
#include "app/app.h"
#include "ui_setup/setup_window.h"

namespace vesperine {

void setup_window(App&) {}

}  // namespace vesperine
