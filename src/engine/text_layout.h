// Small helpers shared by the layers that draw text.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "model/enums.h"
#include "text/text_renderer.h"

namespace vesperine {

// The text engine's font for a look's font: Serif -> Playfair, Sans -> Figtree, SansBold ->
// Figtree Bold.
inline size_t look_font(SlideFont font) {
  switch (font) {
    case SlideFont::Sans:
      return kFontFigtree;
    case SlideFont::SansBold:
      return kFontFigtreeBold;
    case SlideFont::Serif:
      break;
  }
  return kFontPlayfair;
}

// 1.25 x ascent + (lines - 1) x line height; 0 for a block without lines.
inline float block_height(const TextBlock& block) {
  if (block.lines.empty()) return 0.0f;
  return 1.25f * block.ascent + static_cast<float>(block.lines.size() - 1) * block.line_height;
}

// The width of the block's widest line (at least 0).
inline float widest_line(const TextBlock& block) {
  float widest = 0.0f;
  for (const TextLine& line : block.lines) widest = std::fmax(widest, line.width);
  return widest;
}

// Lines at line feeds; a carriage return before a line feed is dropped; a final line feed adds
// no line. An empty text is one empty line.
std::vector<std::string> split_slide_lines(std::string_view text);

inline TextStyle text_style(float alpha, Rgb color, bool shadow = false, bool outline = false) {
  TextStyle style;
  style.alpha = alpha;
  style.color = color;
  style.shadow = shadow;
  style.outline = outline;
  return style;
}

}  // namespace vesperine
