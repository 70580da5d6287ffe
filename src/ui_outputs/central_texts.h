// Texts and choices of the central area, as plain functions of their inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "engine/click_target.h"
#include "model/live_state.h"
#include "model/slide.h"

namespace vesperine {

// The end-live question's texts: END LIVE's, or closing the window's while the live stream
// (`streaming`) or a recording runs, or while the ended stream's end is still sent (`ending`).
struct EndQuestionTexts {
  const char* heading;
  const char* hint;
  const char* end;   // the red button
  const char* keep;  // the answer unless the red button is clicked
};
EndQuestionTexts end_question_texts(EndQuestion question, bool streaming, bool recording, bool ending = false);

// What the stream monitor says of the live stream.
enum class StreamPhase : uint8_t { NotLive, Connecting, OnAir };

// The state text in a monitor's header, e.g. "Projector closed · right-click to show",
// "On air · Full screen on Display 2", "Connecting…", "Not live".
std::string monitor_state_text(int output, const std::string& mode_label, bool window_closed, StreamPhase stream);

// The output whose layout the "Slides show as" row shows: the stream's only when clicks go to
// the stream alone and the outputs show different pictures.
int layout_row_output(ClickTarget target, bool mirror);

// A card's corner text: its label, else its 1-based number.
std::string slide_card_corner(const Slide& slide, size_t index);
// A card's body: "▶ {label}" for a media slide, else the slide's text.
std::string slide_card_body(const Slide& slide);

// Labels of the monitor badges: "BLACK" when the shown output is black, "BREAK" when the break
// shows on this output.
std::vector<std::string> monitor_badge_texts(bool black, bool break_here);

}  // namespace vesperine
