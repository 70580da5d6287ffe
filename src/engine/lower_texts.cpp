#include "engine/lower_texts.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vesperine {

void stack_from_bottom(std::span<TextRect> rects, float gap) {
  const size_t n = rects.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return rects[a].bottom() > rects[b].bottom();
  });
  for (size_t i = 0; i < n; ++i) {
    TextRect& rect = rects[order[i]];
    if (rect.empty()) continue;
    // Each lift moves it strictly up past one placed rectangle, so this ends.
    for (bool moved = true; moved;) {
      moved = false;
      for (size_t j = 0; j < i; ++j) {
        const TextRect& below = rects[order[j]];
        if (rect.overlaps(below)) {
          rect.y = below.y - gap - rect.h;
          moved = true;
        }
      }
    }
  }
}

std::array<TextRect, kLowerTextCount> LowerTexts::stacked(float s) const {
  std::array<TextRect, kLowerTextCount> out = natural;
  stack_from_bottom(out, 6.0f * s);
  return out;
}

float LowerTexts::lift(LowerText which, float s) const {
  const size_t i = static_cast<size_t>(which);
  if (natural[i].empty()) return 0.0f;
  return stacked(s)[i].y - natural[i].y;
}

TextRect ticker_band_rect(float W, float H, float height) { return {0.0f, H - height, W, height}; }

TextRect caption_box_rect(float W, float H, float ticker_height, float text_w, float text_h) {
  const float s = H / 720.0f;
  const float bw = 40.0f * s + text_w;
  const float bh = 22.0f * s + text_h;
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
