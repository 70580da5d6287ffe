/*
 * Divides the width into columns and shares what the gaps leave equally among the cards.
 */
#include "ui_outputs/strip_geometry.h"

#include <cmath>

#include "util/numeric.h"

namespace vesperine {

StripGeometry strip_geometry(float available_width) {
  // The last card has no gap after it, so one is added to the width: 900 gives 908 / 222, hence 4
  // columns of (900 - 24) / 4 = 219.
  const double fit = std::floor((static_cast<double>(available_width) + kCardGap) / (kCardMinWidth + kCardGap));
  const size_t columns = fit >= 1.0 ? saturate_cast<size_t>(fit) : 1;
  const float width = (available_width - static_cast<float>(columns - 1) * kCardGap) / static_cast<float>(columns);
  return {columns, width};
}

}  // namespace vesperine
