#include "ui_outputs/central_texts.h"

namespace vesperine {

std::string monitor_state_text(int output, const std::string& mode_label, bool window_closed, bool live) {
  if (output == 0) return window_closed ? "Projector closed · right-click to show" : mode_label;
  const std::string state = live ? "On air" : "Not live";
  return window_closed ? state : state + " · " + mode_label;
}

int layout_row_output(ClickTarget target, bool mirror) {
  return target == ClickTarget::StreamOnly && !mirror ? 1 : 0;
}

std::string slide_card_corner(const Slide& slide, size_t index) {
  return slide.label.empty() ? std::to_string(index + 1) : slide.label;
}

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
