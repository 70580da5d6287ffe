// The gradient swatches the media tab and the look tab offer as backgrounds.
#pragma once

#include <array>

#include "model/color.h"

namespace vesperine {

struct Swatch {
  Rgb first;
  Rgb second;
};
// The first is the engine's default background.
inline constexpr std::array<Swatch, 8> kGradientSwatches{{
    {{28, 32, 58}, {92, 52, 74}},
    {{12, 40, 60}, {20, 110, 120}},
    {{40, 20, 60}, {140, 60, 110}},
    {{16, 16, 20}, {52, 52, 64}},
    {{70, 40, 20}, {180, 110, 50}},
    {{10, 50, 30}, {60, 130, 90}},
    {{20, 30, 80}, {80, 140, 220}},
    {{60, 10, 20}, {160, 40, 60}},
}};

}  // namespace vesperine
