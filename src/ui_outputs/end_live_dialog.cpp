// The end-live question: a modal over the main window while App.confirm_end is set, asked by
// END LIVE, or by closing the main window while live, recording or sending the stream's end.
// Keeping the stream is the answer unless the operator clicks the red button.
#include <imgui.h>

#include "app/actions.h"
#include "app/app.h"
#include "app/quitting.h"
#include "app/theme.h"
#include "ui_kit/widgets.h"
#include "ui_outputs/central_texts.h"
#include "ui_outputs/centered_modal.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/quit_dialog.h"

namespace vesperine {

namespace {

constexpr const char* kDialogId = "confirm_end";
constexpr float kDialogWidth = 360.0f;

void end(App& app, EndQuestion question) {
  if (question == EndQuestion::EndLive) {
    end_live(app);
    return;
  }
  // Quitting ends the stream and the recording as every quit does.
  begin_quit(app);
}

void end_live_dialog(App& app, EndQuestion question, bool& keep_open) {
  const bool ending = question == EndQuestion::Quit && !app.stream && app.ending_stream;
  const EndQuestionTexts texts =
      end_question_texts(question, app.stream != nullptr, app.recording != nullptr, ending);
  ui::heading_label(texts.heading);
  if (ending) ui::hint_label(ending_stream_line(app));
  ui::hint_label(texts.hint);
  ImGui::Dummy(ImVec2(0, 10));
  if (ui::action_button({texts.end, "end"}, ui::colors::live_red, ui::rgb(255, 255, 255), 110, 34)) {
    end(app, question);
    keep_open = false;
  }
  ImGui::SameLine();
  if (ui::action_button({texts.keep, "keep"}, ui::rgb(46, 51, 66), ui::colors::light, 140, 34)) keep_open = false;
}

}  // namespace

void confirm_end_dialog(App& app) {
  if (!app.confirm_end) return;
  const EndQuestion question = *app.confirm_end;
  // Closing the window asked first only because something ran; once nothing does, it quits.
  if (question == EndQuestion::Quit && !app.stream && !app.recording && !app.ending_stream) {
    begin_quit(app);
    return;
  }
  bool keep_open = true;
  centered_modal(kDialogId, kDialogWidth, [&] {
    end_live_dialog(app, question, keep_open);
    // A click on the backdrop dismisses the dialog, as the choice to keep streaming.
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool outside = mouse.x < min.x || mouse.y < min.y || mouse.x > min.x + size.x || mouse.y > min.y + size.y;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && outside) keep_open = false;
    if (!keep_open) ImGui::CloseCurrentPopup();
  });
  if (!keep_open) app.confirm_end.reset();
}

}  // namespace vesperine
