// Readable colour pairs by the WCAG 2 contrast measure: a button drawn in a brand's colour gets
// the text colour that reads on it, and a fill that would vanish into its background gets an
// outline. Pure functions.
#pragma once

#include <optional>

#include "model/color.h"

namespace vesperine::ui {

// Text this far from its fill reads for everyone (WCAG 2, normal text).
inline constexpr double kReadableText = 4.5;
// A shape this far from what it sits on is seen as a shape (WCAG 2, non-text).
inline constexpr double kVisibleShape = 3.0;

// From 1 (the same luminance) to 21 (black on white).
double contrast_ratio(Rgb a, Rgb b);

struct ButtonColours {
  Rgb fill;
  Rgb text;
  std::optional<Rgb> outline;
};

// A button in `brand` on `background`: white text where the brand is dark enough for it, else
// dark text; the fill is deepened (under white) or lightened (under dark text) only as far as
// the text needs to read; an outline in `outline` when the fill does not stand out from the
// background.
ButtonColours readable_button(Rgb brand, Rgb background, Rgb dark_text, Rgb outline);

}  // namespace vesperine::ui
