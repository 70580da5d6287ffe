// Slow, literal versions of the raster primitives, written straight from the rules one pixel
// at a time, to compare the optimised ones with byte for byte.
#pragma once

#include <cstdint>
#include <span>

#include "canvas/frame_buffer.h"

namespace vesperine::reference {

void fill_rect(FrameBuffer& f, Rgb c, float x, float y, float w, float h, float alpha);
void fill_rounded_rect(FrameBuffer& f, Rgb c, float x, float y, float w, float h, float radius,
                       float alpha);
void blit_image(FrameBuffer& f, std::span<const uint8_t> image, int32_t iw, int32_t ih, int32_t x,
                int32_t y, float opacity, ImageAlpha mode);
// How the four source pixels of a bilinear sample are summed: across each row with 7-bit
// weights, then down rounded (what the canvas does), or all four exactly with 8-bit weights and
// one truncation at the end.
enum class BilinearSum { Separable, Exact };
void draw_image_scaled(FrameBuffer& f, std::span<const uint8_t> image, int32_t iw, int32_t ih,
                       float x, float y, float w, float h, float opacity,
                       BilinearSum sum = BilinearSum::Separable);
void blend_glyph_mask(FrameBuffer& f, int32_t x, int32_t y, int32_t mw, int32_t mh,
                      std::span<const uint8_t> mask, Rgb c, float alpha);

}  // namespace vesperine::reference
