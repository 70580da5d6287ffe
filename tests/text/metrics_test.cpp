// Metrics, layout, wrapping and fitting with the real built-in fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text/text_renderer.h"

namespace vesperine {
namespace {

// Parsing the fonts costs a few milliseconds; share one renderer across the layout tests.
TextRenderer& renderer() {
  // Built on the first call, not at program start, and kept until the process ends.
  static TextRenderer r;
  return r;
}

TEST(TextMetrics, SizeIsTheAscentToDescentHeight) {
  struct Case {
    size_t font;
    float line_height;
    float ascent;
  };
  // At size 40 Figtree's ascent is 40 x 950 / 1200 = 31.667, and its line height of 44.8 is larger
  // than the size. Playfair's line height equals the size.
  const Case cases[] = {
      {kFontFigtree, 44.8f, 31.667f},
      {kFontFigtreeSemiBold, 44.8f, 31.667f},
      {kFontFigtreeBold, 44.8f, 31.667f},
      {kFontPlayfair, 40.0f, 32.468f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const TextBlock block = renderer().wrap_text(c.font, "Grace", 40, 1000);
    EXPECT_NEAR(block.line_height, c.line_height, 1e-3);
    EXPECT_NEAR(block.ascent, c.ascent, 1e-3);
    EXPECT_EQ(block.font, c.font);
    EXPECT_EQ(block.size, 40.0f);
  }
  // The ascent grows in proportion to the size: 81.17 / 100 is the ratio 32.468 / 40 from the
  // table, and 79.17 / 100 is 31.667 / 40.
  EXPECT_NEAR(renderer().ascent(kFontPlayfair, 100), 81.17f, 0.01);
  EXPECT_NEAR(renderer().ascent(kFontFigtree, 100), 79.17f, 0.01);
}

TEST(TextMetrics, MeasureUsesTheHeightScale) {
  // 247 units / 1200 x 100: the em-based scale would give 24.7.
  EXPECT_NEAR(renderer().measure_text(kFontFigtree, " ", 100), 20.583f, 1e-3);
  // Exact zeros: empty text must add no side bearing or rounding.
  EXPECT_EQ(renderer().measure_text(kFontFigtree, "", 100), 0.0f);
  EXPECT_EQ(renderer().layout_line(kFontFigtree, "", 100).width, 0.0f);
  // A text's width is the sum of its advances (the fonts carry no legacy kerning).
  const float ab = renderer().measure_text(kFontFigtreeBold, "AV", 50);
  // Kerning between "A" and "V" would make the pair narrower than the sum.
  EXPECT_FLOAT_EQ(ab, renderer().measure_text(kFontFigtreeBold, "A", 50) +
                          renderer().measure_text(kFontFigtreeBold, "V", 50));
}

TEST(TextMetrics, LayoutPlacesGlyphsAtThePen) {
  const TextLine line = renderer().layout_line(kFontPlayfair, "Amen", 60);
  ASSERT_EQ(line.glyphs.size(), 4u);
  // The pen starts at exactly 0 and moves on by each glyph's advance, so the second glyph sits one
  // "A" further and the line's width is where the pen ends.
  EXPECT_EQ(line.glyphs[0].x, 0.0f);
  EXPECT_FLOAT_EQ(line.glyphs[1].x, renderer().measure_text(kFontPlayfair, "A", 60));
  EXPECT_FLOAT_EQ(line.width, renderer().measure_text(kFontPlayfair, "Amen", 60));
  // Glyph 0 stands for a character the font lacks, so this shows that "A" was really found.
  EXPECT_NE(line.glyphs[0].glyph, 0);
}

TEST(TextMetrics, MissingCharactersAndBadBytesUseGlyphZero) {
  // Figtree has no Cyrillic; an invalid byte decodes to U+FFFD, which it lacks too.
  EXPECT_EQ(renderer().glyph_index(kFontFigtree, U'Ж'), 0);
  EXPECT_NE(renderer().glyph_index(kFontPlayfair, U'Ж'), 0);
  // The literal is split after \xff because a hex escape swallows the hex digits that follow it,
  // and "b" is one. One bad byte becomes one glyph, so three bytes give three glyphs with glyph 0
  // in the middle.
  const TextLine line = renderer().layout_line(kFontFigtree, std::string("a\xff" "b", 3), 40);
  ASSERT_EQ(line.glyphs.size(), 3u);
  EXPECT_EQ(line.glyphs[1].glyph, 0);
  // Out-of-range font indices fall back to font 0.
  EXPECT_EQ(renderer().measure_text(17, "x", 40), renderer().measure_text(kFontPlayfair, "x", 40));
}

// Takes, for each glyph, the first source character that maps to it. A glyph without a match is
// left out, so it shows up as a string that is too short.
std::string line_text(const TextRenderer& r, const TextBlock& block, size_t i, std::string_view source) {
  // Rebuild a line's text by matching glyphs of the source's characters (ASCII tests only).
  std::string out;
  for (const PlacedGlyph& g : block.lines[i].glyphs) {
    // The added space is needed where the source separates words only by a tab or a carriage
    // return, since the laid-out line holds a space glyph there.
    for (char c : std::string(source) + " ") {
      if (r.glyph_index(block.font, static_cast<unsigned char>(c)) == g.glyph) {
        out += c;
        break;
      }
    }
  }
  return out;
}

TEST(TextWrap, Table) {
  const TextRenderer& r = renderer();
  const float hello = r.measure_text(kFontFigtree, "hello", 40);
  const float world = r.measure_text(kFontFigtree, "world", 40);
  const float space = r.measure_text(kFontFigtree, " ", 40);
  // The width at which both words and one space just fit; the table uses it as it is and one pixel
  // less.
  const float exact = hello + space + world;
  // Stands for no limit, so that lines break only at line feeds.
  const float wide = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    std::string text;
    float max_width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty text gives one empty line", "", wide, {""}},
      {"blank line kept", "a\n\nb", wide, {"a", "", "b"}},
      {"trailing line feed adds an empty line", "a\n", wide, {"a", ""}},
      {"spaces collapse", "  hello   world  ", wide, {"hello world"}},
      {"tab and carriage return separate words", "hello\tworld\rhello", wide, {"hello world hello"}},
      {"no-break space separates words", "hello\u00a0world", wide, {"hello world"}},
      {"exact fit stays", "hello world", exact, {"hello world"}},
      {"one pixel less moves the word", "hello world", exact - 1, {"hello", "world"}},
      {"narrow box: one word a line, never split", "hello world", 1, {"hello", "world"}},
      {"only white space gives one empty line", " \t ", wide, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextBlock block = r.wrap_text(kFontFigtree, c.text, 40, c.max_width);
    ASSERT_EQ(block.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(line_text(r, block, i, c.text), c.lines[i]);
      if (c.lines[i].empty()) {
        // Dropped white space must not leave its width behind on an otherwise empty line.
        EXPECT_EQ(block.lines[i].width, 0.0f);
      }
    }
  }
  // A word wider than the box sits alone and overflows it.
  const TextBlock narrow = r.wrap_text(kFontFigtree, "hello world", 1, 1);
  // Even at size 1 "hello" is wider than the 1 px box, and it still stays in one piece.
  EXPECT_GT(narrow.lines[0].width, 1.0f);
  EXPECT_FLOAT_EQ(r.wrap_text(kFontFigtree, "hello world", 40, exact).lines[0].width, exact);
}

// The height a block needs in the fit tests: 1.25 ascents for the first line and one line height
// for each further line. Two Figtree lines at size 40 need 1.25 x 31.667 + 44.8 = 84.4. The block
// must have a line, or the unsigned subtraction wraps; wrap_text gives one even for empty text.
float block_height(const TextBlock& b) {
  return 1.25f * b.ascent + static_cast<float>(b.lines.size() - 1) * b.line_height;
}

TEST(TextFit, Table) {
  const TextRenderer& r = renderer();
  const std::string text = "Amazing grace how sweet the sound";
  // Sizes tried from 66 down: 66, 61.38, 57.0834, ... and a last try at exactly 24.
  {
    SCOPED_TRACE("impossible box ends at exactly the minimum");
    // Text that cannot fit still comes back, at the smallest size, rather than as a failure.
    EXPECT_EQ(r.fit_text(kFontFigtree, text, 10, 1, 66, 24).size, 24.0f);
  }
  {
    SCOPED_TRACE("start below the minimum is tried and kept");
    EXPECT_EQ(r.fit_text(kFontFigtree, text, 10, 1, 20, 24).size, 20.0f);
  }
  {
    SCOPED_TRACE("first fitting size of the 7 % steps");
    // The box is cut to the third size, 66 x 0.93 x 0.93 = 57.0834. At 61.38 the line would be
    // about 7.5 % too wide, beyond the 2 % allowance, and wrapping it would break the one-line
    // height. The extra 0.01 absorbs float rounding.
    const float w = r.measure_text(kFontFigtree, text, 57.0834f);
    const float one_line = 1.25f * r.ascent(kFontFigtree, 57.0834f) + 0.01f;
    const TextBlock b = r.fit_text(kFontFigtree, text, w, one_line, 66, 24);
    EXPECT_NEAR(b.size, 66 * 0.93f * 0.93f, 1e-3);
    EXPECT_EQ(b.lines.size(), 1u);
  }
  {
    SCOPED_TRACE("height check");
    const TextBlock one = r.wrap_text(kFontFigtree, "a\nb", 40, 1000);
    // A block exactly as high as the box fits; 0.01 less height forces a step down.
    EXPECT_EQ(r.fit_text(kFontFigtree, "a\nb", 1000, block_height(one), 40, 10).size, 40.0f);
    EXPECT_LT(r.fit_text(kFontFigtree, "a\nb", 1000, block_height(one) - 0.01f, 40, 10).size, 40.0f);
  }
  // The widest line may exceed the box by up to 2 %.
  const float word = r.measure_text(kFontFigtree, "Hallelujah", 50);
  // Dividing by 1.01 makes the word 1 % wider than the box, which passes; dividing by 1.03 makes
  // it 3 % wider, so a smaller size is taken.
  EXPECT_EQ(r.fit_text(kFontFigtree, "Hallelujah", word / 1.01f, 1000, 50, 10).size, 50.0f);
  EXPECT_LT(r.fit_text(kFontFigtree, "Hallelujah", word / 1.03f, 1000, 50, 10).size, 50.0f);
}

// Comparisons with NaN are false, infinity times 0.93 is still infinity and zero times 0.93 is
// still zero, so a loop that shrinks the size until it passes the minimum could run for ever on
// such values.
TEST(TextFit, EndsOnNonFiniteAndDegenerateInput) {
  const TextRenderer& r = renderer();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A NaN start steps straight to the minimum.
  EXPECT_EQ(r.fit_text(kFontFigtree, "hello world", 10, 1, nan, 24).size, 24.0f);
  // The rest only has to end.
  r.fit_text(kFontFigtree, "hello world", 10, 1, 66, nan);
  r.fit_text(kFontFigtree, "hello world", 10, 1, nan, nan);
  r.fit_text(kFontFigtree, "hello world", 10, -1, inf, 24);
  r.fit_text(kFontFigtree, "hello world", nan, nan, 66, 0);
  r.fit_text(kFontFigtree, "hello world", 10, 1, -inf, -inf);
  r.fit_text(kFontFigtree, "hello world", 10, 1, 0, 0);
}

}  // namespace
}  // namespace vesperine
