/*
 * Chooses a button's colours by measured contrast: each channel is made linear, the three are
 * weighted into a luminance, and two luminances give the ratio. readable_button settles the text
 * colour first, then moves the fill away from it until the pair reads, and judges the outline
 * last, by the final fill.
 */
#include "ui_kit/contrast.h"

#include <algorithm>
#include <cmath>

namespace vesperine::ui {

namespace {

double channel(uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

uint8_t towards(uint8_t from, uint8_t to, double amount) {
  return static_cast<uint8_t>(std::lround(from + (to - from) * amount));
}

Rgb mix(Rgb from, Rgb to, double amount) {
  return {towards(from.r, to.r, amount), towards(from.g, to.g, amount), towards(from.b, to.b, amount)};
}

}  // namespace

double contrast_ratio(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ButtonColours readable_button(Rgb brand, Rgb background, Rgb dark_text, Rgb outline) {
  ButtonColours colours{brand, kWhite, std::nullopt};
  // A fill between 3:1 and 4.5:1 against white needs only a little deepening to carry it.
  if (contrast_ratio(brand, kWhite) < kVisibleShape) colours.text = dark_text;
  const Rgb away = colours.text == kWhite ? Rgb{0, 0, 0} : kWhite;
  for (int step = 1; step <= 50 && contrast_ratio(colours.fill, colours.text) < kReadableText; ++step) {
    // Mixed from the brand itself, not from the last fill, so rounding does not add up; step 50 is
    // an amount of 1.0, full black or white.
    colours.fill = mix(brand, away, step * 0.02);
  }
  if (contrast_ratio(colours.fill, background) < kVisibleShape) colours.outline = outline;
  return colours;
}

}  // namespace vesperine::ui
