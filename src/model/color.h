// The colour of saved data: three 8-bit channels, no alpha.
#pragma once

#include <cstdint>

namespace vesperine {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The outputs' own design colours.
inline constexpr Rgb kDark{16, 18, 28};
inline constexpr Rgb kGold{224, 178, 82};
inline constexpr Rgb kLiveRed{229, 72, 77};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kDefaultGradientTop{28, 32, 58};
inline constexpr Rgb kDefaultGradientBottom{92, 52, 74};

}  // namespace vesperine
