// Text drawn again at the same place comes from merged masks; the bytes must be those of
// drawing it glyph by glyph, which is what the first drawing does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "text/text_renderer.h"

namespace vesperine {
namespace {

constexpr int32_t kW = 320;
constexpr int32_t kH = 180;

// A background of many colours, so that any change in the order or weight of a blend shows.
FrameBuffer background() {
  FrameBuffer f(kW, kH);
  f.clear_opaque_black();
  for (int32_t y = 0; y < kH; ++y) {
    uint8_t* row = f.row(y);
    for (int32_t x = 0; x < kW; ++x) {
      // The products wrap at 256: x = 40 in row 0 gives 280, stored as 24. Neighbouring pixels
      // therefore differ strongly, and the three channels follow different patterns.
      row[4 * x] = static_cast<uint8_t>(x * 7 + y);
      row[4 * x + 1] = static_cast<uint8_t>(y * 5);
      row[4 * x + 2] = static_cast<uint8_t>((x ^ y) * 3);
    }
  }
  return f;
}

// Glyphs of one letter packed closer than their width, so inked pixels of neighbours meet.
TextBlock crowded(TextRenderer& text, char letter, int count, float step, float size) {
  // A real layout supplies the font, size and glyph id; its single glyph is then replaced by the
  // packed row. The letter must not be white space, or the line would have no glyph to take.
  TextBlock block = text.wrap_text(kFontPlayfair, std::string(1, letter), size, 1e6f);
  const PlacedGlyph one = block.lines[0].glyphs[0];
  block.lines[0].glyphs.clear();
  for (int i = 0; i < count; ++i) {
    block.lines[0].glyphs.push_back(PlacedGlyph{one.glyph, static_cast<float>(i) * step});
  }
  // Counts steps only, so the last glyph's ink reaches beyond this width.
  block.lines[0].width = static_cast<float>(count) * step;
  return block;
}

struct Case {
  std::string name;
  std::function<void(TextRenderer&, FrameBuffer&)> draw;
  bool merged;  // whether the repeated drawings come from merged masks
};

TEST(TextLayers, RepeatedTextGivesTheBytesOfGlyphByGlyphDrawing) {
  const TextStyle shadowed{0.61f, Rgb{250, 240, 200}, true, false};
  const TextStyle outlined{0.37f, Rgb{90, 200, 255}, true, true};
  // Each drawing lays its text out afresh, so a repeat has equal content, place and style but is a
  // new block.
  const std::vector<Case> cases = {
      {"two centred lines with a shadow",
       [&](TextRenderer& t, FrameBuffer& f) {
         const TextBlock b = t.fit_text(kFontPlayfair, "Be thou my vision\nO Lord of my heart",
                                        280, 150, 40, 10);
         t.draw_text_with_effects(f, b, TextAlign::Center, shadowed, 20.3f, 11.6f, 280);
       },
       true},
      {"outline and shadow at a low alpha",
       [&](TextRenderer& t, FrameBuffer& f) {
         const TextBlock b = t.wrap_text(kFontFigtreeBold, "Grace & peace", 44, 300);
         t.draw_text_with_effects(f, b, TextAlign::Right, outlined, 4.5f, 60.2f, 300);
       },
       true},
      {"crowded glyphs whose ink meets",
       [&](TextRenderer& t, FrameBuffer& f) {
         // Six glyphs 30 px apart at size 60 overlap their neighbours, so some pixels are blended
         // more than once and one merged coverage value could not give the same bytes.
         const TextBlock b = crowded(t, 'W', 6, 30.0f, 60);
         t.draw_text_with_effects(f, b, TextAlign::Left, shadowed, 10, 40, 0);
       },
       true},
      {"glyphs piled deeper than the merged masks go",
       [&](TextRenderer& t, FrameBuffer& f) {
         // Twelve glyphs half a pixel apart span only 5.5 px, so many pixels lie under a whole
         // pile of them. Such text has to go on being drawn glyph by glyph, and the case expects
         // no mask bytes.
         const TextBlock b = crowded(t, 'O', 12, 0.5f, 50);
         t.rasterize_text(f, b, TextAlign::Left, Rgb{255, 255, 255}, 50, 50, 0, 0.2f);
       },
       false},
      {"two slides crossing, held and drawn together",
       [&](TextRenderer& t, FrameBuffer& f) {
         const TextBlock before = t.wrap_text(kFontPlayfair, "Be thou my vision", 36, 1e6f);
         const TextBlock after = t.wrap_text(kFontFigtree, "Thou my best thought", 34, 1e6f);
         // From here the drawings are held until draw_held_text puts them into the frame. The two
         // texts lie 6 px apart and overlap, so the result must keep the order in which they were
         // given.
         t.hold_text();
         t.draw_text_with_effects(f, before, TextAlign::Center, TextStyle{0.7f, {255, 255, 255}, true},
                                  0, 60, kW);
         t.draw_text_with_effects(f, after, TextAlign::Center, TextStyle{0.3f, {255, 230, 90}, true},
                                  0, 66, kW);
         t.draw_held_text(f);
       },
       true},
      {"partly outside the frame, under a clip and a row limit",
       [&](TextRenderer& t, FrameBuffer& f) {
         const TextBlock b = t.wrap_text(kFontFigtree, "Amazing grace\nhow sweet", 70, 1e6f);
         // The clip, the row limit and the frame's left edge, with the text starting at -35.2, all
         // cut the glyphs at once. Both limits are taken off again before the frame is compared.
         set_clip(f, 30.4f, 0, 250.2f, 170);
         f.limit_rows(20, 150);
         t.draw_text_with_effects(f, b, TextAlign::Left, shadowed, -35.2f, 95.7f, 0);
         f.unlimit_rows();
         f.reset_clip();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new renderer for each case: its first drawing finds nothing to reuse and serves as the
    // reference, and the mask bytes counted below belong to this case alone.
    TextRenderer text;
    FrameBuffer first = background();
    c.draw(text, first);
    // Equal bytes would prove nothing if the text had missed the frame.
    ASSERT_FALSE(std::equal(first.pixels().begin(), first.pixels().end(),
                            background().pixels().begin()))
        << "the case draws nothing";
    // Two repeats, numbered 2 and 3 in the message, so that a drawing made after an earlier repeat
    // is compared as well.
    for (int again = 0; again < 2; ++again) {
      FrameBuffer frame = background();
      c.draw(text, frame);
      EXPECT_TRUE(std::equal(frame.pixels().begin(), frame.pixels().end(),
                             first.pixels().begin(), first.pixels().end()))
          << "drawing " << again + 2;
    }
    // Equal pixels cannot tell which way the text was drawn; the memory held for masks can.
    EXPECT_EQ(text.text_layer_bytes() > 0, c.merged);
  }
}

TEST(TextLayers, TextMovingOnEveryFrameIsNeverMerged) {
  TextRenderer text;
  const TextBlock block = text.wrap_text(kFontFigtree, "Youth night this Friday", 30, 1e6f);
  for (int frame_number = 0; frame_number < 20; ++frame_number) {
    FrameBuffer f = background();
    // The text starts 7 px further left on each frame, from 300 down to 167, so no place comes
    // twice and masks kept for it would be wasted.
    text.rasterize_text(f, block, TextAlign::Left, Rgb{255, 255, 255},
                        300.0f - 7.0f * static_cast<float>(frame_number), 80, 0, 1);
  }
  EXPECT_EQ(text.text_layer_bytes(), 0u);
}

}  // namespace
}  // namespace vesperine
