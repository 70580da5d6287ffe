/*
 * Turns live state into the words and choices of the central area, from the arguments alone and
 * without drawing. Output 0 stands for the screen with its projector window, output 1 for the
 * stream.
 */
#include "ui_outputs/central_texts.h"

namespace vesperine {

// The stream phase matters only for the stream, whose closed window merely drops the mode label:
// "On air" instead of "On air · Mini window on top".
std::string monitor_state_text(int output, const std::string& mode_label, bool window_closed, StreamPhase stream) {
  if (output == 0) return window_closed ? "Projector closed · right-click to show" : mode_label;
  const std::string state = stream == StreamPhase::OnAir        ? "On air"
                            : stream == StreamPhase::Connecting ? "Connecting…"
                                                                : "Not live";
  return window_closed ? state : state + " · " + mode_label;
}

// The order of the tests decides: while streaming, `ending` is not looked at, and when it applies
// it comes before the plain recording question. That question doesn't look at `recording`, so it
// fits only a caller with a recording running. The texts are string literals, so the returned
// pointers stay valid.
EndQuestionTexts end_question_texts(EndQuestion question, bool streaming, bool recording, bool ending) {
  if (question == EndQuestion::EndLive) {
    return {"End the live stream?", "Viewers on every platform will see the stream end.", "End live",
            "Keep streaming"};
  }
  if (!streaming && ending) {
    return {"Quit Vesperine while the end of the stream is sent?",
            recording ? "Vesperine quits once it is sent. The recording is saved." : "Vesperine quits once it is sent.",
            recording ? "Stop & quit" : "Quit", recording ? "Keep recording" : "Keep open"};
  }
  if (!streaming) {
    return {"Stop the recording and quit Vesperine?", "What was recorded is saved.", "Stop & quit",
            "Keep recording"};
  }
  return {"End the live stream and quit Vesperine?",
          recording ? "Viewers on every platform will see the stream end. The recording is saved."
                    : "Viewers on every platform will see the stream end.",
          "End live & quit", "Keep streaming"};
}

// With the same picture on both outputs, output 0 stands for either.
int layout_row_output(ClickTarget target, bool mirror) {
  return target == ClickTarget::StreamOnly && !mirror ? 1 : 0;
}

std::string slide_card_corner(const Slide& slide, size_t index) {
  return slide.label.empty() ? std::to_string(index + 1) : slide.label;
}

// A media slide's own text is not shown.
std::string slide_card_body(const Slide& slide) {
  return slide.kind == SlideKind::Media ? "▶ " + slide.label : slide.text;
}

std::vector<std::string> monitor_badge_texts(bool black, bool break_here) {
  std::vector<std::string> badges;
  if (black) badges.emplace_back("BLACK");
  if (break_here) badges.emplace_back("BREAK");
  return badges;
}

}  // namespace vesperine
