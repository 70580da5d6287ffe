/*
 * Draws small header pieces into a RowLayout, each one measured first so that row.place gets its
 * size before the widget is drawn. The rows are filled from the right, so pieces come in the
 * reverse of their reading order. click_target_chips_width adds up what click_target_chips draws,
 * so a changed label, font size or condition in one must be made in the other too.
 */
#include "ui_outputs/bar_pieces.h"

#include <string>
#include <vector>

#include "app/theme.h"
#include "ui_kit/widgets.h"
#include "ui_outputs/central_texts.h"
#include "ui_outputs/status_texts.h"

namespace vesperine {

void monitor_badges(int output, const OutputLive& shown, const BreakScene& brk, RowLayout& row) {
  // Output 0 is the screen; any other number is taken as the stream.
  const bool break_here = brk.show.visible && (output == 0 ? brk.place.screen : brk.place.stream);
  const std::vector<std::string> badges = monitor_badge_texts(shown.black, break_here);
  // Right to left: the last badge is rightmost.
  for (auto it = badges.rbegin(); it != badges.rend(); ++it) {
    row.place(text_size(ui::Family::Bold, 11, *it));
    colored_text(ui::Family::Bold, 11, ui::colors::gold, *it);
  }
}

namespace {

constexpr std::string_view kSlidesHint = "Click a slide to show it. Arrow keys or Space step through.";

}  // namespace

float click_target_chips_width(bool mirror, bool sources_open) {
  if (mirror) return sources_open ? 0.0f : text_size(ui::Family::Proportional, 12.5f, kSlidesHint).x;
  // Each of the three chips brings one space, which makes the three gaps between four items.
  float width = text_size(ui::Family::Proportional, 12, "Clicks go to").x;
  for (const char* chip : {"Stream only", "Screen only", "Both"}) {
    width += ui::chip_button_size(chip).x + ImGui::GetStyle().ItemSpacing.x;
  }
  return width;
}

void click_target_chips(bool mirror, ClickTarget& target, bool sources_open, RowLayout& row) {
  if (mirror) {
    if (sources_open) return;
    constexpr std::string_view kHint = kSlidesHint;
    row.place(text_size(ui::Family::Proportional, 12.5f, kHint));
    ui::hint_label(kHint);
    return;
  }
  struct Chip {
    const char* text;
    ClickTarget value;
  };
  // Placed from the right, these read "Clicks go to", "Both", "Screen only", "Stream only" on
  // screen.
  for (const Chip chip : {Chip{"Stream only", ClickTarget::StreamOnly}, Chip{"Screen only", ClickTarget::ScreenOnly},
                          Chip{"Both", ClickTarget::Both}}) {
    row.place(ui::chip_button_size(chip.text));
    if (ui::chip_button(target == chip.value, chip.text)) target = chip.value;
  }
  row.place(text_size(ui::Family::Proportional, 12, "Clicks go to"));
  colored_text(ui::Family::Proportional, 12, ui::colors::muted, "Clicks go to");
}

void key_hint(RowLayout& row) {
  row.place(text_size(ui::Family::Proportional, 12, kKeyHint));
  colored_text(ui::Family::Proportional, 12, ui::colors::muted, kKeyHint);
}

}  // namespace vesperine
