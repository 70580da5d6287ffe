// The rules of the on-air graphics tab that need no window: summaries, the prepared caption
// script, the quick list of people, caption input, and the one edit a frame sends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics_edit.h"
#include "engine/waiting_texts.h"
#include "model/graphics.h"
#include "model/library.h"
#include "model/live_state.h"

namespace vesperine {

inline constexpr size_t kSummaryChars = 60;

// The first line that is not blank, trimmed; cut to `n` characters followed by "…".
std::string first_line_ellipsis(std::string_view text, size_t n);
// The script's lines ("\r\n" or "\n"), trimmed, without blank ones, in order.
std::vector<std::string> caption_script_lines(std::string_view script);

// What "Next line ▶" sends and the position after it: with lines, the line at the position
// (the last once the position reaches the end) and the position one further (at most the
// count); without lines nothing and the position unchanged.
struct ScriptStep {
  std::optional<std::string> line;
  size_t position = 0;
};
ScriptStep next_script_line(const std::vector<std::string>& lines, size_t position);

// Adds the person (name and title trimmed) unless the name is blank or exactly that person
// is already listed. True when added.
bool save_person(std::vector<Person>& people, std::string_view name, std::string_view title);

// The caption line that Enter sends: the input trimmed, none when blank.
std::optional<std::string> caption_line_from_input(std::string_view input);

std::string lower_third_summary(const LowerThird& lower_third);
std::string captions_summary(const Caption& caption, size_t script_lines);
std::string logo_summary(const LogoBug& logo);

// What a card says of an item that is on air but not shown whole on an output it is placed on
// (as the outputs last reported): `waiting` when it is not drawn there for want of room (the
// card's dot is then not the on-air one), and the sentence; empty when it shows whole
// everywhere.
struct NotShownWhole {
  bool waiting = false;
  std::string text;

  bool empty() const { return text.empty(); }
};
NotShownWhole lower_third_not_shown(const LowerThird& lower_third, const OutputsWaiting& outputs);
NotShownWhole captions_not_shown(const Caption& caption, const OutputsWaiting& outputs);

// The labels the cards list, in declaration order of the enumerations.
std::string_view lower_third_style_label(LowerThirdStyle style);
std::string_view anim_label(Anim anim);

// One frame of the tab: the copies the widgets edit and the requests they made.
struct GraphicsFrame {
  LowerThird lower_third;
  TitleCard title;
  Caption caption;
  Ticker ticker;
  LogoBug logo;
  bool toggle_lower_third = false;
  bool toggle_title = false;
  bool toggle_caption = false;
  bool toggle_ticker = false;
  bool toggle_logo = false;
  std::optional<std::string> new_line;
  bool clear_captions = false;

  static GraphicsFrame from(const LiveState& live);
};

// The edit to send, or none when the copies equal the snapshot's records and nothing was
// asked for.
std::optional<GraphicsEdit> graphics_edit_for(const LiveState& snapshot, const GraphicsFrame& frame);

}  // namespace vesperine
