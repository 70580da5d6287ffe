// Drawing text into frames: glyph shapes, effects, placement and the glyph cache.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <limits>
#include <optional>

#include "text/text_renderer.h"

namespace vesperine {
namespace {

constexpr Rgb kBlackRgb{0, 0, 0};
constexpr Rgb kWhiteRgb{255, 255, 255};

FrameBuffer filled(int32_t w, int32_t h, Rgb c) {
  FrameBuffer f(w, h);
  f.clear_opaque_black();
  fill_rect(f, c, 0, 0, static_cast<float>(w), static_cast<float>(h), 1);
  return f;
}

struct Box {
  int32_t x0, y0, x1, y1;  // inclusive
  friend bool operator==(const Box&, const Box&) = default;
};

// Bounding box of pixels whose red byte differs from `background`.
std::optional<Box> changed_box(const FrameBuffer& f, uint8_t background) {
  std::optional<Box> box;
  for (int32_t y = 0; y < f.height(); ++y) {
    for (int32_t x = 0; x < f.width(); ++x) {
      // Four bytes a pixel, red first. Red alone is enough here, because the tests compare black,
      // white and the greys between them.
      if (f.row(y)[x * 4] == background) continue;
      // The box starts at the first changed pixel, so an untouched frame gives no box instead of
      // an empty one.
      if (!box) box = Box{x, y, x, y};
      box->x0 = std::min(box->x0, x);
      box->y0 = std::min(box->y0, y);
      box->x1 = std::max(box->x1, x);
      box->y1 = std::max(box->y1, y);
    }
  }
  return box;
}

// With both ends given for both ranges, std::equal also compares lengths, so frames of different
// sizes are unequal and nothing is read past an end.
bool same_pixels(const FrameBuffer& a, const FrameBuffer& b) {
  return std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin(), b.pixels().end());
}

TEST(TextRender, CapitalHAtHundredPixels) {
  TextRenderer text;
  FrameBuffer f = filled(200, 200, kBlackRgb);
  const TextBlock block = text.wrap_text(kFontFigtree, "H", 100, 1000);
  text.rasterize_text(f, block, TextAlign::Left, kWhiteRgb, 20, 30, 0, 1);

  // The expected box straight from the outline in font units, scaled by 100 / 1200.
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  // FreeType does not copy a memory face's data, so these bytes must stay valid until
  // FT_Done_Face.
  const auto bytes = builtin_font_bytes(kFontFigtree);
  ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
  // Unscaled loading gives the outline in font units without hinting, so the expected box does not
  // depend on how the renderer scales its glyphs.
  ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'H'), FT_LOAD_NO_SCALE), 0);
  FT_BBox cbox;
  FT_Outline_Get_CBox(&face->glyph->outline, &cbox);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  const double k = 100.0 / 1200.0;
  // The text's top at 30 plus the ascent of 950 units x 100 / 1200 = 79.17 gives 109.17, rounded
  // to row 109: the baseline lies on a whole pixel.
  const int32_t baseline = static_cast<int32_t>(std::lround(30 + 950 * k));
  // Font units count upwards and rows downwards, so yMax, negated, gives the top row. Floor and
  // ceil take in partly covered pixels, and the 1 taken off turns an exclusive edge into an
  // inclusive one: an edge at 65.2 gives 66 - 1 = 65.
  const Box expected{20 + static_cast<int32_t>(std::floor(cbox.xMin * k)),
                     baseline + static_cast<int32_t>(std::floor(-cbox.yMax * k)),
                     20 + static_cast<int32_t>(std::ceil(cbox.xMax * k)) - 1,
                     baseline + static_cast<int32_t>(std::ceil(-cbox.yMin * k)) - 1};
  const auto box = changed_box(f, 0);
  ASSERT_TRUE(box.has_value());
  // Edge pixels of a box may get no coverage at all; the ink stays within a pixel of it.
  EXPECT_GE(box->x0, expected.x0);
  EXPECT_LE(box->x0, expected.x0 + 1);
  EXPECT_GE(box->y0, expected.y0);
  EXPECT_LE(box->y0, expected.y0 + 1);
  EXPECT_LE(box->x1, expected.x1);
  EXPECT_GE(box->x1, expected.x1 - 1);
  EXPECT_LE(box->y1, expected.y1);
  EXPECT_GE(box->y1, expected.y1 - 1);
  // Fully covered stem pixels blend at weight 255, not 256: white over black gives 254.
  int full = 0;
  uint8_t brightest = 0;
  for (int32_t y = box->y0; y <= box->y1; ++y) {
    for (int32_t x = box->x0; x <= box->x1; ++x) {
      brightest = std::max(brightest, f.row(y)[x * 4]);
      if (f.row(y)[x * 4] == 254) ++full;
    }
  }
  // 255 x 255 / 256 is 254 in whole numbers. The maximum is taken over the whole box, so no pixel
  // may be brighter.
  EXPECT_EQ(brightest, 254);
  EXPECT_GT(full, 500);  // two stems about 9 px wide and 70 px tall, and the bar
}

TEST(TextRender, GlyphsAreUprightAndFacingRight) {
  // "L": the stem's ink is on the left, the foot's ink along the bottom.
  TextRenderer text;
  FrameBuffer f = filled(200, 200, kBlackRgb);
  text.rasterize_text(f, text.wrap_text(kFontFigtree, "L", 120, 1000), TextAlign::Left, kWhiteRgb, 20, 20, 0, 1);
  const auto box = changed_box(f, 0);
  ASSERT_TRUE(box.has_value());
  // Sums the red bytes of a rectangle, edges included; on a black frame that is the amount of ink
  // in it.
  auto ink = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int sum = 0;
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) sum += f.row(y)[x * 4];
    }
    return sum;
  };
  // The box is cut into quarters. An L mirrored sideways would have its stem in the top right
  // quarter, and one turned upside down its foot, so the check that this quarter holds no ink
  // catches both.
  const int32_t mx = (box->x0 + box->x1) / 2, my = (box->y0 + box->y1) / 2;
  EXPECT_GT(ink(box->x0, box->y0, mx, my), 4 * ink(mx + 1, box->y0, box->x1, my));   // top: stem only
  EXPECT_GT(ink(mx + 1, my + 1, box->x1, box->y1), 0);                               // foot
  EXPECT_EQ(ink(mx + 1, box->y0, box->x1, my), 0);
}

TEST(TextRender, ShadowOffsets) {
  TextRenderer text;
  struct Case {
    float size, dx, dy;
  };
  // The shadow lies 1.3 times as far down as to the right: 4 x 1.3 = 5.2. The offset grows more
  // slowly than the size, from 1 at size 10 to 6 at size 200.
  for (const Case c : {Case{72, 4, 5.2f}, Case{10, 1, 1.3f}, Case{200, 6, 7.8f}}) {
    SCOPED_TRACE(c.size);
    const TextBlock block = text.wrap_text(kFontFigtreeBold, "Jo", c.size, 1000);
    // White fill on white: only the shadow shows.
    FrameBuffer drawn = filled(400, 300, kWhiteRgb);
    text.draw_text_with_effects(drawn, block, TextAlign::Left, TextStyle{0.8f, kWhiteRgb, true, false},
                                10.3f, 5.6f, 300);
    FrameBuffer expected = filled(400, 300, kWhiteRgb);
    // The shadow's weight is 0.55 of the text's own alpha, here 0.44. It goes down before the
    // fill, which would otherwise be covered by it.
    text.rasterize_text(expected, block, TextAlign::Left, kBlackRgb, 10.3f + c.dx, 5.6f + c.dy, 300, 0.55f * 0.8f);
    text.rasterize_text(expected, block, TextAlign::Left, kWhiteRgb, 10.3f, 5.6f, 300, 0.8f);
    EXPECT_TRUE(same_pixels(drawn, expected));
    // Two blank frames would be equal as well, so this shows that a shadow was drawn at all.
    EXPECT_TRUE(changed_box(drawn, 255).has_value());
  }
}

TEST(TextRender, OutlineOffsets) {
  TextRenderer text;
  struct Case {
    float size, o;
  };
  for (const Case c : {Case{44, 2}, Case{200, 4}, Case{10, 1}}) {
    SCOPED_TRACE(c.size);
    const TextBlock block = text.wrap_text(kFontFigtree, "Aw", c.size, 1000);
    FrameBuffer drawn = filled(400, 300, kWhiteRgb);
    text.draw_text_with_effects(drawn, block, TextAlign::Center, TextStyle{1, kWhiteRgb, false, true},
                                20, 10, 300);
    FrameBuffer expected = filled(400, 300, kWhiteRgb);
    const float o = c.o, d = 0.7f * c.o;
    // Eight black copies make the outline. The diagonal ones move by 0.7 of the offset on each
    // axis, which puts them about as far away as the straight ones: for o = 2, 1.4 each way is
    // 1.98 in all. Overlapping copies blend over each other with rounding, so a match byte for
    // byte relies on keeping the order.
    const float offsets[8][2] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}, {-d, -d}, {d, d}, {-d, d}, {d, -d}};
    for (const auto& off : offsets) {
      text.rasterize_text(expected, block, TextAlign::Center, kBlackRgb, 20 + off[0], 10 + off[1], 300, 0.85f);
    }
    // The fill comes last, on top of the copies, which also cover the glyph's inside.
    text.rasterize_text(expected, block, TextAlign::Center, kWhiteRgb, 20, 10, 300, 1);
    EXPECT_TRUE(same_pixels(drawn, expected));
  }
  // The outline's ink reaches o pixels beyond the glyph's own on the left.
  const TextBlock block = text.wrap_text(kFontFigtree, "l", 200, 1000);
  FrameBuffer fill_only = filled(400, 300, kWhiteRgb);
  text.rasterize_text(fill_only, block, TextAlign::Left, kBlackRgb, 50, 10, 0, 1);
  FrameBuffer outlined = filled(400, 300, kWhiteRgb);
  text.draw_text_with_effects(outlined, block, TextAlign::Left, TextStyle{1, kWhiteRgb, false, true}, 50, 10, 0);
  // At size 200 the offset is 4, and the whole-pixel shift makes the difference exact.
  EXPECT_EQ(changed_box(fill_only, 255)->x0 - changed_box(outlined, 255)->x0, 4);
}

TEST(TextRender, NothingDrawnForFaintOrTinyText) {
  TextRenderer text;
  const FrameBuffer blank = filled(200, 100, kBlackRgb);
  const TextBlock block = text.wrap_text(kFontFigtree, "Amen", 40, 1000);
  struct Case {
    const char* name;
    float alpha;
    float size;
    bool drawn;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An alpha of 0.003 is 0.77 of 255, less than one step of a colour byte, while 0.02 is about 5
  // and must show. NaN and absurd sizes have to leave the frame as it was rather than fail.
  for (const Case c : {Case{"alpha 0.003", 0.003f, 40, false}, Case{"faint but visible", 0.02f, 40, true},
                       Case{"NaN alpha", nan, 40, false}, Case{"size 0.4 rounds to 0 px", 1, 0.4f, false},
                       Case{"NaN size", 1, nan, false}, Case{"size beyond any frame", 1, 1e9f, false}}) {
    SCOPED_TRACE(c.name);
    FrameBuffer f = blank;
    // NaN never equals 40, so the NaN size does go through wrap_text.
    const TextBlock b = c.size == 40 ? block : text.wrap_text(kFontFigtree, "Amen", c.size, 1000);
    text.draw_text_with_effects(f, b, TextAlign::Left, TextStyle{c.alpha, kWhiteRgb, true, true}, 5, 5, 190);
    EXPECT_EQ(!same_pixels(f, blank), c.drawn);
  }
}

TEST(TextRender, TextBlockIsPlacedAsAWhole) {
  TextRenderer text;
  const TextStyle style{1, kWhiteRgb, false, false};
  const std::string two_lines = "Welcome\nto church";
  const float widest = std::max(text.measure_text(kFontPlayfair, "Welcome", 50),
                                text.measure_text(kFontPlayfair, "to church", 50));
  struct Case {
    TextAlign align;
    float left;
  };
  // The x of 500 is the block's left edge, middle or right edge, depending on the alignment. A
  // value outside the enum is placed like Right.
  for (const Case c : {Case{TextAlign::Left, 500}, Case{TextAlign::Center, 500 - widest / 2},
                       Case{TextAlign::Right, 500 - widest}, Case{static_cast<TextAlign>(9), 500 - widest}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    FrameBuffer drawn = filled(900, 200, kBlackRgb);
    // The return value is the width of the widest line, not of the last one.
    EXPECT_FLOAT_EQ(text.draw_text_block(drawn, kFontPlayfair, two_lines, c.align, 50, 500, 20, style),
                    widest);
    // Every line starts at the block's left edge.
    FrameBuffer expected = filled(900, 200, kBlackRgb);
    const TextBlock block = text.wrap_text(kFontPlayfair, two_lines, 50, std::numeric_limits<float>::max());
    // Drawn with Left whatever the case's alignment: the alignment moves the block, and the
    // shorter line is not centred or pushed right within it.
    text.rasterize_text(expected, block, TextAlign::Left, kWhiteRgb, c.left, 20, 0, 1);
    EXPECT_TRUE(same_pixels(drawn, expected));
  }
  // Centred text 200 wide at x = 500 starts at 400: lines centre within the width given.
  FrameBuffer f = filled(900, 200, kBlackRgb);
  const TextBlock one = text.wrap_text(kFontFigtree, "I", 60, 1000);
  text.rasterize_text(f, one, TextAlign::Center, kWhiteRgb, 400, 0, 200, 1);
  const auto box = changed_box(f, 0);
  ASSERT_TRUE(box.has_value());
  // The 1 added makes the inclusive box's middle exact. The tolerance of 3 leaves room for the
  // side bearings of "I", which need not be equal, and for pixel rounding.
  EXPECT_NEAR((box->x0 + box->x1 + 1) / 2.0, 500, 3);
}

TEST(TextRender, GlyphCacheIsEmptiedWholeBeyondItsBound) {
  TextRenderer text;
  // Distinct keys of small glyphs: ids 1..400 at 1..16 px.
  size_t added = 0;
  auto add = [&](size_t count) {
    for (size_t i = 0; i < count; ++i, ++added) {
      // The id runs fastest: the 400th key is (400, 1), the 401st is (1, 2) and the 6000th is
      // (400, 15). No key repeats, so the entry count equals the number of calls.
      text.glyph(kFontFigtree, static_cast<uint16_t>(1 + added % 400), static_cast<uint16_t>(1 + added / 400));
    }
  };
  add(TextRenderer::kGlyphCacheMaxEntries);
  // Each key counts as an entry, whether or not its glyph has any ink at that size.
  EXPECT_EQ(text.glyph_cache_entries(), 6000u);
  text.glyph(kFontFigtree, 1, 1);  // cached: 6000 entries are not over the bound
  EXPECT_EQ(text.glyph_cache_entries(), 6000u);
  // Adds (1, 16). The bound is tested at the start of a call, so the cache may end a call one
  // entry over it.
  add(1);
  EXPECT_EQ(text.glyph_cache_entries(), 6001u);
  // The next glyph, even a cached one, empties the cache first.
  const auto bitmap = text.glyph(kFontFigtree, 1, 1);
  // The cached glyph went with the rest and was made again, which leaves it as the sole entry.
  EXPECT_EQ(text.glyph_cache_entries(), 1u);

  // Drawing goes through the same cache: a block of distinct glyphs adds one entry each.
  FrameBuffer f = filled(300, 100, kBlackRgb);
  text.rasterize_text(f, text.wrap_text(kFontFigtree, "abca", 30, 1000), TextAlign::Left, kWhiteRgb, 0, 0, 0, 1);
  // The entry left from above plus "a", "b" and "c"; the second "a" is found in the cache.
  EXPECT_EQ(text.glyph_cache_entries(), 4u);
}

TEST(TextRender, GlyphCacheBytesStayBounded) {
  TextRenderer text;
  // Glyphs 3000 px high are heavy, so here the limit on bytes has to hold, though 30 entries are
  // far below the limit on entries.
  for (uint16_t g = 30; g < 60; ++g) text.glyph(kFontFigtreeBold, g, 3000);
  EXPECT_LE(text.glyph_cache_bytes(), TextRenderer::kGlyphCacheMaxBytes);
  // The cache must not meet its limit by keeping nothing.
  EXPECT_GT(text.glyph_cache_bytes(), 0u);
  // Too large for any frame: not rasterised at all.
  EXPECT_EQ(text.glyph(kFontFigtreeBold, 40, 65535), nullptr);
}

TEST(TextRender, GlyphsWithoutOutlineHaveNoBitmap) {
  TextRenderer text;
  // Three reasons for a null bitmap are checked here: no outline, as for the space, a size of 0,
  // and further down an id the font does not have. Code that calls glyph() must expect null.
  EXPECT_EQ(text.glyph(kFontFigtree, text.glyph_index(kFontFigtree, U' '), 40), nullptr);
  EXPECT_EQ(text.glyph(kFontFigtree, text.glyph_index(kFontFigtree, U'A'), 0), nullptr);
  const auto a = text.glyph(kFontFigtree, text.glyph_index(kFontFigtree, U'A'), 40);
  ASSERT_NE(a, nullptr);
  // One coverage byte a pixel, with no padding at the row ends.
  EXPECT_EQ(a->coverage.size(), static_cast<size_t>(a->width) * static_cast<size_t>(a->height));
  // The top is counted downwards from the baseline, so a letter standing on it has a negative top.
  EXPECT_LT(a->top, 0);
  // An id beyond the font's glyphs draws nothing rather than failing.
  EXPECT_EQ(text.glyph(kFontFigtree, 65535, 40), nullptr);
}

}  // namespace
}  // namespace vesperine
