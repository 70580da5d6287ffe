// Placeholder bodies until the central area, bars and output windows are built.
#include <imgui.h>

#include "app/app.h"
#include "ui_outputs/panels.h"

namespace vesperine {

void top_bar(App&) {}
void status_bar(App&) {}
void central_panel(App&) {}
void output_windows(App&) {}
void confirm_end_dialog(App&) {}
void spawn_display_scan(App&) {}
void open_projector(App& app) { app.output_modes[0] = OutputWindowMode::window(); }

}  // namespace vesperine
