/*
 * Draws the icon afresh at each size instead of shrinking one picture. Every measure is a fraction
 * of the side, so the layout is the same at 256 and at 16 pixels.
 */
#include "app/window_icon.h"

#include "canvas/frame_buffer.h"
#include "model/color.h"
#include "text/text_renderer.h"

namespace vesperine {

namespace {

Rgb mix(Rgb a, Rgb b, float t) {
  // Adding 0.5 rounds to nearest, since the cast truncates: 10 to 20 at t = 0.25 gives 12.5,
  // stored as 13.
  const auto channel = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5f); };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

IconImage draw_icon(TextRenderer& text, int side) {
  const float s = static_cast<float>(side);
  FrameBuffer picture(side, side);
  for (int y = 0; y < side; ++y) {
    // The last row reaches t = 1 exactly; a side of 1 would divide by zero, so it takes the top
    // colour.
    const float t = side > 1 ? static_cast<float>(y) / static_cast<float>(side - 1) : 0.0f;
    fill_rect(picture, mix(kDefaultGradientTop, kDefaultGradientBottom, t), 0, static_cast<float>(y), s, 1, 1);
  }
  // A gold "V" with its capital height centred (Playfair's capitals are 708 of 1333 units of a size).
  const float size = 0.92f * s;
  const float cap = size * 708.0f / 1333.0f;
  // At side 256 the capital is about 125 high and the baseline falls near 190.5, leaving about
  // 65.5 above and below.
  const float baseline = (s + cap) / 2;
  TextStyle gold;
  gold.color = kGold;
  text.draw_text_block(picture, kFontPlayfair, "V", TextAlign::Center, size, s / 2,
                       baseline - text.ascent(kFontPlayfair, size), gold);
  // The on-air dot.
  fill_rounded_rect(picture, kLiveRed, 0.72f * s, 0.12f * s, 0.14f * s, 0.14f * s, 0.07f * s, 1);

  // The rounded square's coverage becomes the alpha of every pixel.
  FrameBuffer shape(side, side);
  fill_rounded_rect(shape, kWhite, 0, 0, s, s, 0.22f * s, 1);
  // Takes the pixels out of the picture, so all drawing must be finished by now.
  IconImage icon{side, side, picture.release_pixels()};
  const auto coverage = shape.pixels();
  // Reads one colour byte per shape pixel, enough because white has equal channels. Colours are
  // not multiplied by the alpha.
  for (size_t i = 0; i < icon.rgba.size(); i += 4) icon.rgba[i + 3] = coverage[i];
  return icon;
}

}  // namespace

std::vector<IconImage> draw_window_icons() {
  TextRenderer text;
  std::vector<IconImage> icons;
  for (int side : {256, 128, 64, 48, 32, 16}) icons.push_back(draw_icon(text, side));
  return icons;
}

}  // namespace vesperine
