// Whole-frame pixel loops of the composition that the raster primitives do not cover, and
// fused forms of two primitives in a row over a whole frame (one pass over 8 MB instead of two).
// Each gives exactly the bytes of the steps it stands for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesperine {

// Darkens `count` RGBA pixels by a mask at strength k (0..256): each of R, G and B becomes
// (c x (256 - ((m x k) >> 8))) >> 8, m the pixel's mask byte; alpha is left alone. `wide`:
// the AVX2 form where the processor has it (false keeps to SSE2, to compare the two).
void darken_by_mask(uint8_t* pixels, const uint8_t* mask, size_t count, uint32_t k,
                    bool wide = true);

// An opaque image copy (or a blend at weight a below 256) of `src` over `dst`, then
// darken_by_mask at strength k: blit_image with ImageAlpha::Ignore followed by the vignette.
// `a` is 1..256.
void blend_then_darken(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t count,
                       uint32_t a, uint32_t k);

// Black at weight a (1..255) and then the image at the same weight, as fill_rect and
// blit_image with ImageAlpha::Ignore give them one after the other; alpha is left alone.
void fade_over_black(uint8_t* dst, const uint8_t* src, size_t count, uint32_t a);

}  // namespace vesperine
