// Whole-frame pixel loops of the composition that the raster primitives do not cover.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesperine {

// Darkens `count` RGBA pixels by a mask at strength k (0..256): each of R, G and B becomes
// (c x (256 - ((m x k) >> 8))) >> 8, m the pixel's mask byte; alpha is left alone.
void darken_by_mask(uint8_t* pixels, const uint8_t* mask, size_t count, uint32_t k);

}  // namespace vesperine
