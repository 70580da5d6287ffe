// The primitives' rules on small frames, one table of edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "canvas/frame_buffer.h"

namespace vesperine {
namespace {

// Draws rectangles, images and glyph masks into small frames and reads the bytes back to pin down
// rounding, clipping and refused input. The main table pairs a drawing step with a check and gives
// each pair a fresh grey frame, so cases cannot affect one another. The helpers build such frames
// and solid images, or report which pixels changed against the grey. Separate tests cover frames
// of no size, reuse of pixel storage, frames that have a size but no pixels, and the choice
// between averaging and bilinear sampling when scaling.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Differs from the grey background in red, green and blue, so a write to any of them shows.
constexpr Rgb kRed{200, 10, 20};
constexpr Rgb kWhiteRgb{255, 255, 255};

// A frame of grey (100, 100, 100, 255) pixels.
FrameBuffer grey(int32_t w, int32_t h) {
  FrameBuffer f(w, h);
  for (size_t i = 0; i < f.pixels().size(); i += 4) {
    f.pixels()[i] = f.pixels()[i + 1] = f.pixels()[i + 2] = 100;
    f.pixels()[i + 3] = 255;
  }
  return f;
}

// Copies out the four bytes in the order red, green, blue, alpha. x and y must lie inside the
// frame, as nothing here checks them.
std::vector<uint8_t> px(const FrameBuffer& f, int32_t x, int32_t y) {
  const uint8_t* p = f.row(y) + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Columns of row y whose red byte differs from the grey background.
std::vector<int32_t> changed_columns(const FrameBuffer& f, int32_t y) {
  std::vector<int32_t> out;
  for (int32_t x = 0; x < f.width(); ++x) {
    // Only red is compared, so a colour whose red is 100 would go unnoticed.
    if (f.row(y)[x * 4] != 100) out.push_back(x);
  }
  return out;
}

// The sizes are compared first because this form of std::equal reads as many bytes from the second
// range as the first one has.
bool unchanged(const FrameBuffer& f) { return f.pixels().size() == grey(f.width(), f.height()).pixels().size() &&
                                              std::equal(f.pixels().begin(), f.pixels().end(),
                                                         grey(f.width(), f.height()).pixels().begin()); }

// Both ends are included: range(11, 30) has 20 entries.
std::vector<int32_t> range(int32_t from, int32_t to) {
  std::vector<int32_t> out;
  for (int32_t i = from; i <= to; ++i) out.push_back(i);
  return out;
}

std::vector<uint8_t> solid_image(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (size_t i = 0; i < out.size(); i += 4) {
    out[i] = r;
    out[i + 1] = g;
    out[i + 2] = b;
    out[i + 3] = a;
  }
  return out;
}

TEST(Primitives, EdgeCases) {
  struct Case {
    std::string name;
    std::function<void(FrameBuffer&)> draw;
    std::function<void(const FrameBuffer&)> check;
  };
  // An alpha of 0.5 weighs both colours by 128 of 256: red is (12800 + 25600) / 256 = 150, green
  // 55 and blue 60.
  const std::vector<uint8_t> half_red{static_cast<uint8_t>((100 * 128 + 200 * 128) / 256),
                                      static_cast<uint8_t>((100 * 128 + 10 * 128) / 256),
                                      static_cast<uint8_t>((100 * 128 + 20 * 128) / 256), 255};
  // Rectangle edges round to the nearest column and the end is left out: x 10.5 with width 20 runs
  // from 11 to 31, so columns 11 to 30 change. At x -0.4 with width 3 the edges round to 0 and 3.
  const std::vector<Case> cases = {
      {"fill alpha 0 changes nothing", [](FrameBuffer& f) { fill_rect(f, kRed, 0, 0, 40, 40, 0); },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"fill negative alpha changes nothing", [](FrameBuffer& f) { fill_rect(f, kRed, 0, 0, 40, 40, -1); },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"fill NaN alpha changes nothing", [](FrameBuffer& f) { fill_rect(f, kRed, 0, 0, 40, 40, kNaN); },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"fill alpha above 1 writes the colour", [](FrameBuffer& f) { fill_rect(f, kRed, 0, 0, 40, 40, 7); },
       [](const FrameBuffer& f) { EXPECT_EQ(px(f, 3, 3), (std::vector<uint8_t>{200, 10, 20, 255})); }},
      {"fill alpha 0.5 blends halfway, rounding down", [](FrameBuffer& f) { fill_rect(f, kRed, 0, 0, 40, 40, 0.5f); },
       [&](const FrameBuffer& f) { EXPECT_EQ(px(f, 3, 3), half_red); }},
      {"x 10.5 w 20 covers columns 11 to 30", [](FrameBuffer& f) { fill_rect(f, kRed, 10.5f, 2, 20, 1, 1); },
       [](const FrameBuffer& f) { EXPECT_EQ(changed_columns(f, 2), range(11, 30)); }},
      {"x -0.4 starts at column 0", [](FrameBuffer& f) { fill_rect(f, kRed, -0.4f, 2, 3, 1, 1); },
       [](const FrameBuffer& f) { EXPECT_EQ(changed_columns(f, 2), range(0, 2)); }},
      {"rectangle outside the clip changes nothing",
       [](FrameBuffer& f) { set_clip(f, 0, 0, 10, 10); fill_rect(f, kRed, 12, 12, 5, 5, 1); },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"width below half a pixel draws nothing", [](FrameBuffer& f) { fill_rect(f, kRed, 5, 5, 0.4f, 9, 1); },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"NaN and infinite rectangles draw nothing",
       [](FrameBuffer& f) {
         fill_rect(f, kRed, kNaN, 0, 10, 10, 1);
         // The width added to the left edge is infinity minus infinity, which is NaN, so the right
         // edge has no usable value.
         fill_rect(f, kRed, -kInf, 0, kInf, 10, 1);
         fill_rounded_rect(f, kRed, 0, kNaN, 10, kNaN, 4, 1);
         draw_image_scaled(f, solid_image(4, 4, 1, 2, 3, 4), 4, 4, kNaN, 0, kNaN, 9, 1);
       },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"huge rectangle fills the clip",
       [](FrameBuffer& f) { set_clip(f, 2, 3, 5, 4); fill_rect(f, kRed, -3e9f, -3e9f, 6e9f, 6e9f, 1); },
       [](const FrameBuffer& f) { EXPECT_EQ(changed_columns(f, 3), range(2, 4)); EXPECT_TRUE(changed_columns(f, 4).empty()); }},
      {"rounded radius 0.9 draws what fill_rect draws",
       [](FrameBuffer& f) { fill_rounded_rect(f, kRed, 1.3f, 1.7f, 20.2f, 9.6f, 0.9f, 0.7f); },
       [](const FrameBuffer& f) {
         // A radius below 1 must take the square path, with the same edge rounding and alpha.
         FrameBuffer plain = grey(f.width(), f.height());
         fill_rect(plain, kRed, 1.3f, 1.7f, 20.2f, 9.6f, 0.7f);
         EXPECT_TRUE(std::equal(f.pixels().begin(), f.pixels().end(), plain.pixels().begin()));
       }},
      {"rounded radius 1000 on 200 x 40 is a pill of radius 20",
       [](FrameBuffer& f) { fill_rounded_rect(f, kRed, 0, 0, 200, 40, 1000, 1); },
       [](const FrameBuffer& f) {
         // The radius is capped at half the shorter side: 40 / 2 = 20.
         FrameBuffer pill = grey(f.width(), f.height());
         fill_rounded_rect(pill, kRed, 0, 0, 200, 40, 20, 1);
         EXPECT_TRUE(std::equal(f.pixels().begin(), f.pixels().end(), pill.pixels().begin()));
         EXPECT_EQ(px(f, 1, 20)[0], 200);   // one pixel into the left end is full
         EXPECT_EQ(px(f, 0, 0)[0], 100);    // the corner is empty
       }},
      {"rounded radius 10: corner empty, a few pixels in full",
       [](FrameBuffer& f) { fill_rounded_rect(f, kRed, 0, 0, 40, 30, 10, 1); },
       [](const FrameBuffer& f) {
         // The corners reach 10 pixels along each side, so column 14 of the top row and row 14 of
         // the left column are past them and fully covered.
         EXPECT_EQ(px(f, 0, 0)[0], 100);
         EXPECT_EQ(px(f, 39, 29)[0], 100);
         EXPECT_EQ(px(f, 14, 0)[0], 200);
         EXPECT_EQ(px(f, 0, 14)[0], 200);
         EXPECT_EQ(px(f, 20, 15)[0], 200);
       }},
      {"clip beyond the frame is kept inside",
       [](FrameBuffer& f) {
         // set_clip takes left, top, right and bottom edges, not a size. The NaN bottom becomes 0,
         // which leaves a clip of no height.
         set_clip(f, -50, -kInf, 1e9f, kNaN);
         // Checked in the drawing step, since the second set_clip replaces this clip.
         EXPECT_EQ(f.clip(), (ClipRect{0, 0, 200, 0}));
         set_clip(f, -50, -50, 1e9f, 1e9f);
         EXPECT_EQ(f.clip(), (ClipRect{0, 0, 200, 60}));
       },
       [](const FrameBuffer&) {}},
      {"inverted clip draws nothing until set again",
       [](FrameBuffer& f) {
         // The right edge 10 lies left of 30. The edges are not swapped, so the clip is empty and
         // both draws below are lost.
         set_clip(f, 30, 10, 10, 30);
         fill_rect(f, kRed, 0, 0, 200, 60, 1);
         blit_image(f, solid_image(5, 5, 1, 2, 3, 255), 5, 5, 12, 12, 1, ImageAlpha::Ignore);
       },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"opaque blit sets alpha 255 whatever the image's alpha",
       [](FrameBuffer& f) {
         // Without this the alpha would be 255 beforehand, and the check could not show that the
         // blit writes it.
         f.pixels()[3] = 7;
         blit_image(f, solid_image(3, 3, 9, 8, 7, 0), 3, 3, 0, 0, 1, ImageAlpha::Ignore);
       },
       [](const FrameBuffer& f) { EXPECT_EQ(px(f, 0, 0), (std::vector<uint8_t>{9, 8, 7, 255})); EXPECT_EQ(px(f, 2, 2)[3], 255); }},
      {"blit with alpha: transparent pixels stay",
       [](FrameBuffer& f) { blit_image(f, solid_image(3, 3, 9, 8, 7, 0), 3, 3, 0, 0, 1, ImageAlpha::Use); },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"blit with a short byte list draws nothing",
       [](FrameBuffer& f) {
         std::vector<uint8_t> image = solid_image(3, 3, 9, 8, 7, 255);
         // Leaves 35 bytes where 3 x 3 pixels need 36. The mask below has 8 bytes for 9 pixels,
         // and all three calls must refuse instead of reading past the end.
         image.pop_back();
         blit_image(f, image, 3, 3, 0, 0, 1, ImageAlpha::Ignore);
         draw_image_scaled(f, image, 3, 3, 0, 0, 20, 20, 1);
         blend_glyph_mask(f, 0, 0, 3, 3, std::vector<uint8_t>(8, 255), kRed, 1);
       },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"scaled image 1 pixel wide or into a rectangle under 1 pixel draws nothing",
       [](FrameBuffer& f) {
         draw_image_scaled(f, solid_image(1, 4, 0, 0, 0, 255), 1, 4, 0, 0, 20, 20, 1);
         draw_image_scaled(f, solid_image(4, 4, 0, 0, 0, 255), 4, 4, 0, 0, 0.9f, 20, 1);
       },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
      {"white glyph mask 255 at alpha 1 over black gives 254",
       [](FrameBuffer& f) {
         // A black base makes the result depend on the glyph alone: 254 matches a weight of 255
         // out of 256, as 255 * 255 / 256 rounds down to 254.
         fill_rect(f, Rgb{0, 0, 0}, 0, 0, 200, 60, 1);
         blend_glyph_mask(f, 4, 4, 2, 1, std::vector<uint8_t>{255, 0}, kWhiteRgb, 1);
       },
       [](const FrameBuffer& f) { EXPECT_EQ(px(f, 4, 4), (std::vector<uint8_t>{254, 254, 254, 255})); EXPECT_EQ(px(f, 5, 4)[0], 0); }},
      {"mask at extreme positions draws nothing and does not overflow",
       [](FrameBuffer& f) {
         const std::vector<uint8_t> mask(16, 255);
         // 2147483646 + 4 does not fit in 32 bits, so the right edge cannot be computed in
         // int32_t.
         blend_glyph_mask(f, std::numeric_limits<int32_t>::max() - 1, 0, 4, 4, mask, kRed, 1);
         blend_glyph_mask(f, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 4, 4, mask, kRed, 1);
         // -4 times -4 is 16, the mask's real size, so comparing the product with the byte count
         // would not catch these negative sides.
         blend_glyph_mask(f, 0, 0, -4, -4, mask, kRed, 1);
       },
       [](const FrameBuffer& f) { EXPECT_TRUE(unchanged(f)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 200 x 60 is the size that the expected clips and the pill case in the table rely on.
    FrameBuffer f = grey(200, 60);
    c.draw(f);
    c.check(f);
  }
}

TEST(Primitives, EmptyAndNegativeFramesDrawNothing) {
  // A negative side must give an empty frame, just like a zero one, rather than a huge allocation.
  for (auto [w, h] : {std::pair{0, 0}, {-5, 10}, {10, -5}, {0, 7}}) {
    FrameBuffer f(w, h);
    EXPECT_TRUE(f.pixels().empty());
    fill_rect(f, kRed, 0, 0, 10, 10, 1);
    fill_rounded_rect(f, kRed, 0, 0, 10, 10, 3, 1);
    blit_image(f, solid_image(2, 2, 1, 1, 1, 255), 2, 2, 0, 0, 1, ImageAlpha::Ignore);
    draw_image_scaled(f, solid_image(2, 2, 1, 1, 1, 255), 2, 2, 0, 0, 5, 5, 1);
    blend_glyph_mask(f, 0, 0, 2, 2, std::vector<uint8_t>(4, 255), kRed, 1);
    // Asks for more than the frame has, so the clip must be cut back to it.
    set_clip(f, -1, -1, 5, 5);
    EXPECT_LE(f.clip().y1, f.height());
    EXPECT_LE(f.clip().x1, f.width());
  }
}

TEST(Primitives, ClearAndClip) {
  FrameBuffer f(3, 2);
  EXPECT_EQ(f.clip(), (ClipRect{0, 0, 3, 2}));
  // A narrower clip first, so the checks below show that clearing resets the clip and reaches
  // pixels outside the old one.
  set_clip(f, 1, 1, 2, 2);
  f.clear_opaque_black();
  EXPECT_EQ(f.clip(), (ClipRect{0, 0, 3, 2}));
  for (size_t i = 0; i < f.pixels().size(); ++i) EXPECT_EQ(f.pixels()[i], i % 4 == 3 ? 255 : 0);
  // Hands the 3 x 2 x 4 = 24 bytes to the caller and leaves the frame with width 0.
  std::vector<uint8_t> storage = f.release_pixels();
  EXPECT_EQ(storage.size(), 24u);
  EXPECT_EQ(f.width(), 0);
  // This constructor resizes the storage to 16 bytes and zeroes it: byte 3 was an alpha of 255 and
  // now reads 0.
  FrameBuffer reused(2, 2, std::move(storage));
  EXPECT_EQ(reused.pixels().size(), 16u);
  EXPECT_EQ(reused.pixels()[3], 0);

  // Adopting keeps the old bytes; only a size change adds (zero) bytes or drops some.
  FrameBuffer kept = FrameBuffer::adopt(2, 2, std::vector<uint8_t>(16, 7));
  EXPECT_EQ(kept.clip(), (ClipRect{0, 0, 2, 2}));
  EXPECT_EQ(std::vector<uint8_t>(kept.pixels().begin(), kept.pixels().end()),
            std::vector<uint8_t>(16, 7));
  // 16 bytes grow to 24: bytes 0 to 15 stay 7 and bytes 16 to 23 are zero.
  FrameBuffer grown = FrameBuffer::adopt(3, 2, std::vector<uint8_t>(16, 7));
  ASSERT_EQ(grown.pixels().size(), 24u);
  EXPECT_EQ(grown.pixels()[15], 7);
  EXPECT_EQ(grown.pixels()[16], 0);
  EXPECT_EQ(FrameBuffer::adopt(-1, 5, std::vector<uint8_t>(16, 7)).pixels().size(), 0u);
}

// A frame without pixels keeps its size and clip, and every primitive draws nothing into it.
TEST(Primitives, AFrameWithoutPixelsDrawsNothing) {
  FrameBuffer f = FrameBuffer::without_pixels(64, 36);
  EXPECT_EQ(f.width(), 64);
  EXPECT_EQ(f.height(), 36);
  // Tells this frame apart from one that is merely empty, since pixels() is empty in both.
  EXPECT_FALSE(f.has_pixels());
  EXPECT_TRUE(f.pixels().empty());
  EXPECT_EQ(f.clip(), (ClipRect{0, 0, 64, 36}));
  set_clip(f, 4, 4, 20, 20);
  EXPECT_EQ(f.clip(), (ClipRect{4, 4, 20, 20}));
  // Image and mask have their full byte counts, so the calls below are not turned away for short
  // input.
  const std::vector<uint8_t> image(32 * 32 * 4, 200);
  const std::vector<uint8_t> mask(32 * 32, 255);
  // Opaque and half-opaque calls, then an image enlarged from 32 to 64 wide and one shrunk to 8,
  // so that different drawing paths meet the missing pixels.
  fill_rect(f, Rgb{1, 2, 3}, 0, 0, 64, 36, 1.0f);
  fill_rect(f, Rgb{1, 2, 3}, 0, 0, 64, 36, 0.5f);
  fill_rounded_rect(f, Rgb{1, 2, 3}, 0, 0, 64, 36, 8, 0.5f);
  blit_image(f, image, 32, 32, 0, 0, 1.0f, ImageAlpha::Ignore);
  blit_image(f, image, 32, 32, 0, 0, 0.5f, ImageAlpha::Use);
  draw_image_scaled(f, image, 32, 32, 0, 0, 64, 36, 1.0f);
  draw_image_scaled(f, image, 32, 32, 0, 0, 8, 8, 1.0f);
  blend_glyph_mask(f, 0, 0, 32, 32, mask, Rgb{9, 9, 9}, 1.0f);
  // Adds no pixels but still resets the clip, which was 4, 4, 20, 20.
  f.clear_opaque_black();
  EXPECT_TRUE(f.pixels().empty());
  EXPECT_EQ(f.clip(), (ClipRect{0, 0, 64, 36}));
  FrameBuffer empty;
  // A default frame has no size either, so nothing is missing from it and it counts as having
  // pixels.
  EXPECT_TRUE(empty.has_pixels());
}

TEST(Primitives, ScaledPathsFollowTheRatio) {
  // 1920 x 1080 into 640 x 360 averages 3 x 3 boxes; into 1280 x 720 (ratio 1.5) it samples
  // bilinearly. A vertical ramp shows which: box rows 0..2 average to 1, bilinear row 0 at
  // fy = 0.25 mixes rows 0 and 1.
  std::vector<uint8_t> ramp(size_t{1920} * 1080 * 4);
  for (size_t y = 0; y < 1080; ++y) {
    // Only the red byte is set; it grows by one per row and starts again at 0 after 255.
    for (size_t x = 0; x < 1920; ++x) ramp[(y * 1920 + x) * 4] = static_cast<uint8_t>(y % 256);
  }
  FrameBuffer box(640, 360);
  draw_image_scaled(box, ramp, 1920, 1080, 0, 0, 640, 360, 1);
  EXPECT_EQ(box.row(0)[0], 1);   // (0 + 1 + 2) / 3
  EXPECT_EQ(box.row(1)[0], 4);   // (3 + 4 + 5) / 3
  FrameBuffer bilinear(1280, 720);
  draw_image_scaled(bilinear, ramp, 1920, 1080, 0, 0, 1280, 720, 1);
  // Sampling is centred on pixels: row 0 maps to 0.5 * 1.5 - 0.5 = 0.25.
  EXPECT_EQ(bilinear.row(0)[0], 0);  // fy 0.25: (0 * 192 + 1 * 64) >> 8
  // Row 1 maps to 1.5 * 1.5 - 0.5 = 1.75, which mixes rows 1 and 2: (1 * 64 + 2 * 192) >> 8 = 1.
  EXPECT_EQ(bilinear.row(1)[0], 1);  // fy 1.75
}

}  // namespace
}  // namespace vesperine
