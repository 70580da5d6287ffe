// The slide strip's grid: how many cards fit across and how wide each is.
#pragma once

#include <cstddef>

namespace vesperine {

inline constexpr float kCardHeight = 112.0f;
inline constexpr float kCardGap = 8.0f;       // the interface's item spacing between cards
inline constexpr float kCardMinWidth = 214.0f;

struct StripGeometry {
  size_t columns = 1;
  float card_width = 0;
};

// At least one column; as many cards of at least 214 points as fit with the 8-point gaps.
StripGeometry strip_geometry(float available_width);

}  // namespace vesperine
