/*
 * Turns the overlay records and the text typed by the operator into what the graphics tab shows
 * and sends, without touching a window or the engine. One line splitter serves both the one-line
 * summaries and the prepared script, whose lines are then stepped through by a position the caller
 * keeps. The notices about items not shown whole combine an item's own placement with what the
 * outputs reported. For a frame of the tab, the live records are copied, edited by the caller and
 * compared with the same snapshot, which yields one edit or none. The functions keep no state
 * between calls.
 */
#include "ui_graphics/graphics_rules.h"

#include <algorithm>

#include "model/background.h"
#include "model/debug_text.h"
#include "util/text.h"
#include "util/wording.h"

namespace vesperine {

namespace {

// Splits at "\n", dropping a "\r" before it.
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  // The bound is inclusive so that an empty text, or the empty piece after a final line feed, is
  // still visited as a line. "a\r\nb" gives "a" with start 0, then "b" with start 3. The visitor
  // returns false to stop early.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A carriage return at the very end of the text, with no line feed after it, is kept; the
    // visitors here trim the line themselves.
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!visit(line)) return;
    if (last) return;
    start = end + 1;
  }
}

// The first `n` characters (code points) of `text`, or all of it; whether it was cut.
std::string first_chars(std::string_view text, size_t n, bool& cut) {
  size_t pos = 0;
  size_t count = 0;
  while (pos < text.size() && count < n) {
    utf8_next(text, pos);
    ++count;
  }
  cut = pos < text.size();
  return std::string(text.substr(0, pos));
}

}  // namespace

std::string first_line_ellipsis(std::string_view text, size_t n) {
  std::string result;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty()) return true;
    bool cut = false;
    result = first_chars(trimmed, n, cut);
    // The ellipsis comes on top of the n characters, so the result can be n + 1 long.
    if (cut) result += "\u2026";
    return false;
  });
  return result;
}

std::vector<std::string> caption_script_lines(std::string_view script) {
  std::vector<std::string> lines;
  for_each_line(script, [&](std::string_view line) {
    const std::string_view trimmed = trim(line);
    // Copied into strings, since the views point into the caller's script, which may be edited
    // while the lines are kept.
    if (!trimmed.empty()) lines.emplace_back(trimmed);
    return true;
  });
  return lines;
}

ScriptStep next_script_line(const std::vector<std::string>& lines, size_t position) {
  if (lines.empty()) return {std::nullopt, position};
  // Clamping lets a position left over from a longer script still work. With 3 lines, position 2
  // sends the third line and moves to 3; position 3, or 9, sends the third line again and gives 3.
  const size_t k = std::min(position, lines.size() - 1);
  return {lines[k], std::min(k + 1, lines.size())};
}

bool save_person(std::vector<Person>& people, std::string_view name, std::string_view title) {
  const std::string_view n = trim(name);
  if (n.empty()) return false;
  const std::string_view t = trim(title);
  // Name and title must both match exactly, so one name may be listed under several titles, and a
  // difference in case makes another entry.
  const bool known =
      std::any_of(people.begin(), people.end(), [&](const Person& p) { return p.name == n && p.title == t; });
  if (known) return false;
  people.push_back(Person{std::string(n), std::string(t)});
  return true;
}

std::optional<std::string> caption_line_from_input(std::string_view input) {
  const std::string_view trimmed = trim(input);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string lower_third_summary(const LowerThird& lower_third) {
  if (lower_third.title.empty()) return lower_third.name;
  return lower_third.name + " \u00B7 " + lower_third.title;
}

namespace {

// "Screen", "Stream" or "Screen and Stream": the outputs where `left_out` holds, of those the
// item is placed on; empty for none.
template <class LeftOut>
std::string outputs_where(const Where& place, const OutputsWaiting& outputs, LeftOut left_out) {
  // Index 0 of the reports is the screen and index 1 the stream. An output the item is not placed
  // on is ignored, whatever it reported.
  const bool screen = place.screen && left_out(outputs[0]);
  const bool stream = place.stream && left_out(outputs[1]);
  if (screen && stream) return "Screen and Stream";
  if (screen) return "Screen";
  if (stream) return "Stream";
  return {};
}

}  // namespace

NotShownWhole lower_third_not_shown(const LowerThird& lower_third, const OutputsWaiting& outputs) {
  if (!lower_third.show.visible) return {};
  const std::string where =
      outputs_where(lower_third.place, outputs, [](const WaitingTexts& w) { return w.lower_third; });
  if (where.empty()) return {};
  return {true, "Waiting for room on " + where};
}

NotShownWhole captions_not_shown(const Caption& caption, const OutputsWaiting& outputs) {
  if (!caption.show.visible || caption.lines.empty()) return {};
  const std::string waiting =
      outputs_where(caption.place, outputs, [](const WaitingTexts& w) { return w.captions; });
  // Waiting is looked at first and hides a cut: captions waiting on the screen and cut on the
  // stream report the screen alone.
  if (!waiting.empty()) return {true, "Waiting for room on " + waiting};
  const std::string cut =
      outputs_where(caption.place, outputs, [](const WaitingTexts& w) { return w.captions_cut; });
  // Part of the caption is on air here, so waiting stays false and the card keeps its on-air dot.
  if (!cut.empty()) return {false, "Too long to show whole: only its end is on " + cut};
  return {};
}

std::string captions_summary(const Caption& caption, size_t script_lines) {
  // The newest line is shown only while captions are on air; when they are hidden, the prepared
  // script or the prompt takes its place.
  if (!caption.lines.empty() && caption.show.visible) {
    return first_line_ellipsis(caption.lines.back(), kSummaryChars);
  }
  if (script_lines > 0) return count_of(script_lines, "line", "lines") + " ready in the prepared script";
  return "Type live captions";
}

std::string logo_summary(const LogoBug& logo) {
  if (logo.image) return file_display_name(*logo.image);
  return logo.text;
}

std::string_view lower_third_style_label(LowerThirdStyle style) {
  switch (style) {
    case LowerThirdStyle::Classic: return "Classic bar";
    case LowerThirdStyle::Clean: return "Clean card";
    case LowerThirdStyle::Banner: return "Full banner";
    case LowerThirdStyle::Minimal: return "Minimal line";
  }
  // Reached only by a value outside the enumeration. Without a default case, compilers can warn
  // when a new style has no label.
  return "Classic bar";
}

std::string_view anim_label(Anim anim) {
  switch (anim) {
    case Anim::Slide: return "Slide in";
    case Anim::Fade: return "Fade";
    case Anim::Wipe: return "Wipe";
    case Anim::Rise: return "Rise up";
  }
  return "Slide in";
}

GraphicsFrame GraphicsFrame::from(const LiveState& live) {
  // The request flags and new_line keep their empty defaults, so an untouched frame asks for
  // nothing.
  GraphicsFrame frame;
  frame.lower_third = live.lower_third;
  frame.title = live.title;
  frame.caption = live.caption;
  frame.ticker = live.ticker;
  frame.logo = live.logo;
  return frame;
}

std::optional<GraphicsEdit> graphics_edit_for(const LiveState& snapshot, const GraphicsFrame& frame) {
  const auto rendering = [](const LowerThird& l, const TitleCard& t, const Caption& c, const Ticker& k,
                            const LogoBug& g) {
    // Records are compared by their debug text, so a field that this text leaves out would not
    // count as a change on its own.
    return debug_text(l) + debug_text(t) + debug_text(c) + debug_text(k) + debug_text(g);
  };
  const bool changed = rendering(snapshot.lower_third, snapshot.title, snapshot.caption, snapshot.ticker,
                                 snapshot.logo) !=
                       rendering(frame.lower_third, frame.title, frame.caption, frame.ticker, frame.logo);
  // Requests count even when the records are equal, because a toggle or a new line is not written
  // into the copies.
  const bool asked = frame.toggle_lower_third || frame.toggle_title || frame.toggle_caption ||
                     frame.toggle_ticker || frame.toggle_logo || frame.new_line || frame.clear_captions;
  if (!changed && !asked) return std::nullopt;
  // The edit carries all five records, including those that did not change.
  GraphicsEdit edit;
  edit.lower_third = frame.lower_third;
  edit.title = frame.title;
  edit.caption = frame.caption;
  edit.ticker = frame.ticker;
  edit.logo = frame.logo;
  edit.new_line = frame.new_line;
  edit.toggle_lower_third = frame.toggle_lower_third;
  edit.toggle_title = frame.toggle_title;
  edit.toggle_caption = frame.toggle_caption;
  edit.toggle_ticker = frame.toggle_ticker;
  edit.toggle_logo = frame.toggle_logo;
  edit.clear_captions = frame.clear_captions;
  return edit;
}

}  // namespace vesperine
