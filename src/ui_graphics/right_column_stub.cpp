// Placeholder body until the right column is built.
#include "app/app.h"
#include "ui_graphics/right_column.h"

namespace vesperine {

void right_column(App&) {}

}  // namespace vesperine
