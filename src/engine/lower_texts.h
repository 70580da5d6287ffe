// Where the texts along the bottom of an output go: the ticker band, the caption box, the
// slide's credit line and the lower third. Each has the place its own drawing rule gives it;
// where two of those places overlap, the higher one is lifted clear of the one below, band on
// band, as lower bands are stacked on air. None of them ever covers the slide's own text:
// where one would, the captions show fewer of their newest lines, the lower third comes down
// onto the stack, and what still cannot keep clear gives way (is not drawn). Pure functions
// over rectangles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

enum class LowerText : uint8_t { Ticker, Credit, Captions, LowerThird };
inline constexpr size_t kLowerTextCount = 4;

// The lower texts of one output: where each one's own rule puts it (empty when not shown),
// the slide's text they keep off, and where each is drawn.
struct LowerTexts {
  std::array<TextRect, kLowerTextCount> natural{};
  // The caption box showing only the newest 1, 2, ... lines of its block, its bottom edge kept;
  // the last is the whole box (natural[Captions]). Empty without captions.
  std::vector<TextRect> caption_boxes;
  // The slide's text, a rectangle per line.
  std::vector<TextRect> slide_text;
  // The bottom edge of the frame: where the lower third is let down from to rest on the stack.
  float floor = 0.0f;

  // What place() decided: where each is drawn (empty when it gives way), and how many of the
  // newest caption lines show.
  std::array<TextRect, kLowerTextCount> placed{};
  size_t caption_lines = 0;

  // The rectangles the draw calls used in this render, kept for whoever checks the picture.
  std::array<TextRect, kLowerTextCount> drawn{};

  TextRect& operator[](LowerText which) { return natural[static_cast<size_t>(which)]; }
  const TextRect& operator[](LowerText which) const { return natural[static_cast<size_t>(which)]; }
  const TextRect& placed_at(LowerText which) const { return placed[static_cast<size_t>(which)]; }
  void record_drawn(LowerText which, const TextRect& rect) {
    drawn[static_cast<size_t>(which)] = rect;
  }
  // Empties everything for the next render (keeping the lists' memory).
  void clear(float frame_bottom);
  // Decides `placed` and `caption_lines` from the natural places (gap 6 x s), in this order:
  // stacked from the bottom, every one clear of those below it; captions that would cover the
  // slide's text show fewer lines, down to the newest one, or give way; a credit line that
  // would gives way; a lower third that would comes down onto the stack, then the captions
  // show fewer lines beneath it, and if it still would, it gives way. The ticker never moves.
  void place(float s);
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
