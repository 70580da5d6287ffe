// Where the texts along the bottom of an output go: the ticker band, the caption box, the
// slide's credit line and the lower third. Each has the place its own drawing rule gives it;
// where two of those places overlap, the higher one is lifted clear of the one below, band on
// band, as lower bands are stacked on air. Pure functions over rectangles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/enums.h"

namespace vesperine {

struct TextRect {
  float x = 0.0f;  // left
  float y = 0.0f;  // top
  float w = 0.0f;
  float h = 0.0f;

  bool empty() const { return !(w > 0.0f && h > 0.0f); }
  float bottom() const { return y + h; }
  // Whether the two share some area (touching edges do not).
  bool overlaps(const TextRect& other) const {
    return !empty() && !other.empty() && x < other.x + other.w && other.x < x + w &&
           y < other.bottom() && other.y < bottom();
  }
};

// Lifts rectangles clear of one another, the lowest on screen (by its bottom edge) first: each
// that overlaps one already placed moves up until its bottom is `gap` above that one's top, as
// often as it meets another. A rectangle that overlaps nothing keeps its place exactly; empty
// ones are left alone.
void stack_from_bottom(std::span<TextRect> rects, float gap);

enum class LowerText : uint8_t { Ticker, Credit, Captions, LowerThird };
inline constexpr size_t kLowerTextCount = 4;

// The lower texts of one output: where each one's own rule puts it (empty when not shown).
struct LowerTexts {
  std::array<TextRect, kLowerTextCount> natural{};

  TextRect& operator[](LowerText which) { return natural[static_cast<size_t>(which)]; }
  const TextRect& operator[](LowerText which) const { return natural[static_cast<size_t>(which)]; }
  // All of them stacked (gap 6 x s).
  std::array<TextRect, kLowerTextCount> stacked(float s) const;
  // How far the one is lifted by the stacking (0 or less: up is negative y).
  float lift(LowerText which, float s) const;
};

// The places the drawing rules give, for a frame of W x H (s = H / 720):
// the ticker band at the bottom edge, `height` high as it comes in;
TextRect ticker_band_rect(float W, float H, float height);
// the caption box around a text block of text_w x text_h, centred, 26 x s above the ticker;
TextRect caption_box_rect(float W, float H, float ticker_height, float text_w, float text_h);
// the credit line of text_w x text_h, centred 44 x s above the foot of the slide's text area
// (x, y, w, h);
TextRect credit_line_rect(const std::array<float, 4>& area, float s, float text_w, float text_h);
// the lower third's box of box_w with its bottom at `bottom` (what its style paints: the
// Banner's shading runs from the left edge over three quarters of the width).
TextRect lower_third_rect(float W, float s, LowerThirdStyle style, float box_w, float bottom);

}  // namespace vesperine
