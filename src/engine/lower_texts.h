// Where the texts along the bottom of an output go: the ticker band, the caption box, the
// slide's credit line and the lower third. Each has the place its own drawing rule gives it;
// where two of those places overlap, the higher one is lifted clear of the one below, band on
// band, as lower bands are stacked on air. The slide's own text is laid out above the ones that
// are on (the room it keeps clear glides as they come and go). None of them ever covers the
// slide's text: where one still would (a slide too long for what is left of the frame), the
// captions show fewer of their newest lines, the lower third comes down onto the stack, and what
// still cannot keep clear gives way (is not drawn, and the output reports it as waiting). Pure
// functions over rectangles, and the glide of one edge over time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/waiting_texts.h"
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
  // would gives way; a lower third that would comes down onto the stack (the captions keeping
  // their lines), and if it still would, it gives way. The ticker never moves.
  void place(float s);
};

// What the placing left out: on but given way, or the captions showing fewer lines than their
// newest caption wraps to (`caption_block_lines`).
WaitingTexts waiting_texts_of(const LowerTexts& texts, size_t caption_block_lines);

// One edge that moves with a slide transition's time (0.6 s, eased) when its target changes,
// so that the slide's words glide out of the way of a text coming on instead of jumping.
class RoomGlide {
 public:
  static constexpr double kSeconds = 0.6;
  // Sets the target at t. Jumps there instead of gliding when `glide` is false, at the first
  // aim, when the frame height changed, or when time has not moved on since the last aim (the
  // same moment drawn again, as a test or a picture still loading does).
  void aim(float target, double t, bool glide, float frame_height);
  float at(double t) const;
  float target() const { return to_; }
  bool moving(double t) const;

 private:
  bool aimed_ = false;
  float from_ = 0.0f;
  float to_ = 0.0f;
  double t0_ = 0.0;
  double last_t_ = 0.0;
  float frame_height_ = 0.0f;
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
