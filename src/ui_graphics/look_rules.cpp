/*
 * Turns look values into the words the tab shows, joins them into one-line card summaries, and
 * maps the mirror flag and the chosen target to an output index. The functions keep no state and
 * draw nothing, so they can be called without a window. Labels are views of string literals and
 * stay valid for the whole run; the summaries are built anew as strings on each call.
 */
#include "ui_graphics/look_rules.h"

#include <cmath>
#include <cstdio>

namespace vesperine {

std::string_view font_label(SlideFont font) {
  switch (font) {
    case SlideFont::Serif: return "Playfair (serif)";
    case SlideFont::Sans: return "Figtree";
    case SlideFont::SansBold: return "Figtree bold";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new font has no label.
  return "Playfair (serif)";
}

std::string_view layout_label(SlideLayout layout) {
  switch (layout) {
    case SlideLayout::Full: return "Over picture";
    case SlideLayout::LowerThird: return "Lower third";
    case SlideLayout::Cover: return "Full cover";
    case SlideLayout::Transparent: return "See-through";
    case SlideLayout::SideLeft: return "Slide left \u00B7 picture right";
    case SlideLayout::SideRight: return "Picture left \u00B7 slide right";
  }
  return "Over picture";
}

std::string_view layout_hover(SlideLayout layout) {
  switch (layout) {
    case SlideLayout::Full: return "Full-screen text over a darkened camera or background";
    case SlideLayout::LowerThird: return "Text in a bar along the bottom; the camera stays visible";
    case SlideLayout::Cover: return "Text on its own background; the camera is hidden";
    case SlideLayout::Transparent: return "Full-screen text straight over the camera, nothing darkened";
    case SlideLayout::SideLeft: return "Slide on the left half, camera or screen on the right";
    case SlideLayout::SideRight: return "Camera or screen on the left, slide on the right half";
  }
  return "";
}

std::string_view transition_label(Transition transition) {
  switch (transition) {
    case Transition::Cut: return "Cut";
    case Transition::Fade: return "Fade";
    case Transition::Push: return "Push";
    case Transition::Rise: return "Rise";
    case Transition::Wipe: return "Wipe";
  }
  return "Fade";
}

// Any non-zero target counts as output 1, so the result is always 0 or 1: mirror with target 1
// gives 0, no mirror with target 3 gives 1.
int look_output(bool mirror, uint8_t look_target) { return mirror || look_target == 0 ? 0 : 1; }

std::string text_summary(const Look& look) {
  return std::string(font_label(look.font)) + " \u00B7 " + std::string(layout_label(look.layout));
}

std::string effects_summary(const Look& look) {
  char percent[32];
  // A NaN or infinite dim is shown as 0%; 0.25 becomes 25 and prints as "Dim 25%". snprintf cuts
  // an extremely large finite value to the buffer.
  const double dim = std::isfinite(look.dim) ? static_cast<double>(look.dim) * 100.0 : 0.0;
  std::snprintf(percent, sizeof percent, "%.0f", dim);
  std::string summary = std::string("Dim ") + percent + "%";
  if (look.vignette) summary += " \u00B7 soft edges";
  if (look.slow_zoom) summary += " \u00B7 slow zoom";
  return summary;
}

}  // namespace vesperine
