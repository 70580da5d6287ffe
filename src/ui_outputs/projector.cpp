// The projector button: opens the in-church screen full screen on the projector display, or
// closes it when it is open.
#include "app/actions.h"
#include "app/app.h"
#include "ui_outputs/display_choice.h"
#include "ui_outputs/output_actions.h"
#include "ui_outputs/panels.h"

namespace vesperine {

void open_projector(App& app) {
  OutputWindowMode& mode = app.output_modes[0];
  if (!mode.is_closed()) {
    mode = OutputWindowMode::closed();
    return;
  }
  // At start (--projector full) no frame has reported the main window's place yet; the window
  // system knows it already, and guessing display 0 could put the picture over the operator.
  if (!app.main_window_rect && app.host) app.main_window_rect = app.host->main_window_rect();
  const ModeDecision decision =
      choose_projector_mode(app.displays->get(), app.settings.projector_display, main_window_display(app));
  if (decision.toast) push_toast(app, *decision.toast, decision.error);
  mode = decision.mode;
}

}  // namespace vesperine
