/*
 * Settles where the texts along the bottom of a picture are drawn, working on plain rectangles. A
 * render starts from clear(), fills in the natural places, the caption boxes and the slide's text,
 * and then place() stacks them from the bottom up. waiting_texts_of() compares the natural places
 * with the placed ones, so it means something only after place(). RoomGlide separately eases a
 * single edge over time, and the rectangle functions at the end compute natural places.
 */
#include "engine/lower_texts.h"

#include <algorithm>
#include <numeric>

#include "engine/canvas.h"

namespace vesperine {

namespace {

bool covers_any(const TextRect& rect, std::span<const TextRect> others) {
  return std::any_of(others.begin(), others.end(),
                     [&](const TextRect& other) { return rect.overlaps(other); });
}

// Moves the rectangle up clear of every one placed, as often as it meets another.
void lift_clear(TextRect& rect, std::span<const TextRect> placed, float gap) {
  // A lift can land on a rectangle checked earlier in the list, hence another pass. It ends
  // because every lift goes strictly upwards. With a gap of 6, a box 92 high that meets one whose
  // top is 602 moves to 504, so its bottom is 596.
  for (bool moved = true; moved;) {
    moved = false;
    for (const TextRect& below : placed) {
      if (rect.overlaps(below)) {
        rect.y = below.y - gap - rect.h;
        moved = true;
      }
    }
  }
}

}  // namespace

void LowerTexts::clear(float frame_bottom) {
  natural = {};
  caption_boxes.clear();
  slide_text.clear();
  floor = frame_bottom;
  placed = {};
  caption_lines = 0;
  drawn = {};
}

void LowerTexts::place(float s) {
  const float gap = 6.0f * s;
  const auto index = [](LowerText which) { return static_cast<size_t>(which); };
  std::array<size_t, kLowerTextCount> order{};
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorted by natural bottom edge, lowest first, since each text is lifted only over those already
  // settled. Ties keep the enum's order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return natural[a].bottom() > natural[b].bottom();
  });
  // Everything stacked with the newest `lines` caption lines (0: none), the lower third from
  // its own place or let down from the floor; whatever covers the slide's text is left out.
  const auto stack = [&](size_t lines, bool lower_rests) {
    std::array<TextRect, kLowerTextCount> out = natural;
    if (!caption_boxes.empty()) {
      out[index(LowerText::Captions)] = lines == 0 ? TextRect{} : caption_boxes[lines - 1];
    }
    TextRect& lower = out[index(LowerText::LowerThird)];
    // Only the start changes: its turn in the order stays, so it is still lifted over what settled
    // before it. With floor 720 and height 92 it starts at 628, and a ticker whose top is 680
    // lifts it to 582.
    if (lower_rests && !lower.empty()) lower.y = floor - lower.h;
    std::array<TextRect, kLowerTextCount> settled{};
    size_t count = 0;
    for (const size_t i : order) {
      TextRect& rect = out[i];
      if (rect.empty()) continue;
      lift_clear(rect, std::span(settled).first(count), gap);
      if (i != index(LowerText::Ticker) && covers_any(rect, slide_text)) {
        // Left out of `settled` too, so a text that gives way takes no room from those above it.
        rect = {};
        continue;
      }
      settled[count++] = rect;
    }
    return out;
  };
  const size_t all_lines = caption_boxes.size();
  const bool lower_shown = !natural[index(LowerText::LowerThird)].empty();
  const auto lower_kept = [&](const std::array<TextRect, kLowerTextCount>& out) {
    return !out[index(LowerText::LowerThird)].empty();
  };
  // The most caption lines that keep clear of the slide's text on their own.
  size_t lines = all_lines;
  while (lines > 0 && stack(lines, false)[index(LowerText::Captions)].empty()) --lines;
  caption_lines = lines;
  placed = stack(lines, false);
  if (!lower_shown || lower_kept(placed)) return;
  // Let down onto the stack. The captions keep their lines: they are what someone who cannot
  // hear reads, and a speaker's name can wait.
  const auto rested = stack(lines, true);
  // If resting fails as well, `placed` keeps the first stack, where the lower third is already
  // empty.
  if (lower_kept(rested)) placed = rested;
}

WaitingTexts waiting_texts_of(const LowerTexts& texts, size_t caption_block_lines) {
  const auto given_way = [&](LowerText which) {
    return !texts[which].empty() && texts.placed_at(which).empty();
  };
  WaitingTexts out;
  out.lower_third = given_way(LowerText::LowerThird);
  out.captions = given_way(LowerText::Captions);
  // Cut and given way exclude each other: captions not drawn at all count only as given way.
  out.captions_cut = !texts[LowerText::Captions].empty() && !out.captions &&
                     texts.caption_lines < caption_block_lines;
  return out;
}

void RoomGlide::aim(float target, double t, bool glide, float frame_height) {
  if (!aimed_ || !glide || frame_height != frame_height_ || !(t > last_t_)) {
    from_ = target;
    to_ = target;
    t0_ = t;
  } else if (target != to_) {
    // Read before to_ and t0_ change, because at() uses both; a new target in mid-glide then
    // starts from the edge's present position.
    from_ = at(t);
    to_ = target;
    t0_ = t;
  }
  aimed_ = true;
  last_t_ = t;
  frame_height_ = frame_height;
}

float RoomGlide::at(double t) const {
  return from_ + (to_ - from_) * static_cast<float>(ease((t - t0_) / kSeconds));
}

bool RoomGlide::moving(double t) const { return from_ != to_ && (t - t0_) / kSeconds < kRunning; }

TextRect ticker_band_rect(float W, float H, float height) { return {0.0f, H - height, W, height}; }

TextRect caption_box_rect(float W, float H, float ticker_height, float text_w, float text_h) {
  const float s = H / 720.0f;
  const float bw = 40.0f * s + text_w;
  const float bh = 22.0f * s + text_h;
  // For a 1280 x 720 frame, a ticker of 40 and text of 400 x 30, the box is 440 x 52 at (420,
  // 602).
  return {(W - bw) * 0.5f, H - 26.0f * s - ticker_height - bh, bw, bh};
}

TextRect credit_line_rect(const std::array<float, 4>& area, float s, float text_w, float text_h) {
  return {area[0] + area[2] * 0.5f - text_w * 0.5f, area[1] + area[3] - 44.0f * s, text_w, text_h};
}

TextRect lower_third_rect(float W, float s, LowerThirdStyle style, float box_w, float bottom) {
  const float box_h = 92.0f * s;
  const float x = 0.06f * W;
  switch (style) {
    case LowerThirdStyle::Classic:
      return {x, bottom - box_h, 10.0f * s + box_w, box_h};
    case LowerThirdStyle::Banner:
      return {0.0f, bottom - box_h, 0.75f * W, box_h};
    case LowerThirdStyle::Clean:
    case LowerThirdStyle::Minimal:
      break;
  }
  return {x, bottom - box_h, box_w, box_h};
}

}  // namespace vesperine
