/*
 * Works out anew each frame what a running quit still waits for and shows it as a modal. quit_wait
 * reduces the state in App to one reason, quit_dialog_content turns that into a heading, lines and
 * perhaps a button, and quit_dialog draws the result. Both helpers dereference App.quitting, so it
 * has to be set before they run.
 */
#include "ui_outputs/quit_dialog.h"

#include <imgui.h>

#include "app/app.h"
#include "app/quitting.h"
#include "app/theme.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_outputs/centered_modal.h"
#include "ui_outputs/ending_texts.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/quit_texts.h"
#include "util/time.h"

namespace vesperine {

namespace {

constexpr const char* kQuitDialogId = "quitting";
constexpr float kQuitDialogWidth = 360.0f;
// A quit that waits for nothing slow leaves within a frame or two: no dialog flashes up then.
constexpr double kQuietQuitSeconds = 0.5;

// The order settles overlaps: a quit already given up is reported as such even while a stream is
// ending, and a stream's end goes before unfinished recordings.
QuitWait quit_wait(const App& app) {
  if (app.quitting->given_up) return QuitWait::GivenUp;
  if (app.ending_stream) return QuitWait::StreamEnd;
  if (!app.finishing_recordings.empty()) return QuitWait::RecordingSaved;
  return QuitWait::Other;
}

}  // namespace

std::string ending_stream_line(const App& app) {
  if (!app.ending_stream) return {};
  return ending_stream_text(app.ending_stream->state_copy().sending_last_s, app.ending_stream->dest_names);
}

QuitDialogContent quit_dialog_content(const App& app) {
  const QuitWait wait = quit_wait(app);
  QuitDialogContent content;
  content.heading = quit_heading(wait);
  if (wait == QuitWait::GivenUp) content.lines = app.quitting->given_up_lines;
  if (wait == QuitWait::StreamEnd) {
    content.lines = {ending_stream_line(app)};
    content.offers_quit_now = true;
  }
  return content;
}

void quit_dialog(App& app) {
  if (!app.quitting) return;
  const bool worth_showing = quit_wait(app) != QuitWait::Other || now_s() - app.quitting->since >= kQuietQuitSeconds;
  // The popup test keeps an open dialog drawn when the wait drops to Other early. If the stream's
  // end finishes 0.3 s into the quit, the dialog stays up with the general heading.
  if (!worth_showing && !ImGui::IsPopupOpen(kQuitDialogId)) return;
  centered_modal(kQuitDialogId, kQuitDialogWidth, [&] {
    const QuitDialogContent content = quit_dialog_content(app);
    ui::heading_label(content.heading);
    for (const std::string& line : content.lines) ui::hint_label(line);
    if (!content.offers_quit_now) return;
    ImGui::Dummy(ImVec2(0, 10));
    if (ui::action_button({"Quit now", "quit_now"}, ui::colors::live_red, ui::rgb(255, 255, 255), 110, 34)) {
      quit_now(app);
    }
    ui::hover_text("Quit at once: what is not sent yet is given up");
  });
}

}  // namespace vesperine
