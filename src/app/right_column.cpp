// The right column: three tab chips over a scroll area holding the current tab's cards.
#include "app/right_column.h"

#include <imgui.h>

#include "app/app.h"
#include "ui_graphics/graphics_tab.h"
#include "ui_graphics/look_tab.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_sound/sound_tab.h"

namespace vesperine {

void right_column_tabs(App& app) {
  if (ui::chip_button(app.right_tab == RightTab::Graphics, "On-air graphics")) app.right_tab = RightTab::Graphics;
  ImGui::SameLine();
  if (ui::chip_button(app.right_tab == RightTab::Sound, "Sound")) app.right_tab = RightTab::Sound;
  ImGui::SameLine();
  if (ui::chip_button(app.right_tab == RightTab::Look, "Look & effects")) app.right_tab = RightTab::Look;
}

void right_column_body(App& app) {
  switch (app.right_tab) {
    case RightTab::Graphics: graphics_tab(app); break;
    case RightTab::Sound: sound_tab(app); break;
    default: look_tab(app); break;
  }
}

void right_column(App& app) {
  poll_logo_picker(app);
  // The panels wait while the file chooser is open, so the logo cannot change under it.
  const bool waiting = app.logo_picker_rx.has_value();
  ImGui::BeginDisabled(waiting);
  right_column_tabs(app);
  ui::vspace(8.0f);
  ImGui::BeginChild("right", ImVec2(0, 0));
  right_column_body(app);
  ImGui::EndChild();
  ImGui::EndDisabled();
}

}  // namespace vesperine
