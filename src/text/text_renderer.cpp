// Construction, the glyph cache and drawing of laid-out blocks.
#include "text/text_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "text/renderer_impl.h"
#include "util/log.h"
#include "util/numeric.h"

namespace vesperine {
namespace {

// Packs the parts into separate bit ranges: px in the low 16 bits, the glyph in the next 16, the
// font from bit 32 up. Font 1, glyph 5 at 40 px gives 4295295016.
uint64_t cache_key(size_t font, uint16_t glyph, uint16_t px) {
  return (static_cast<uint64_t>(font) << 32) | (static_cast<uint64_t>(glyph) << 16) | px;
}

// The whole-pixel size glyph shapes are made at: rounded half away from zero, 0..65535.
uint16_t pixel_size(float size) {
  const double rounded = std::round(static_cast<double>(size));
  // Clamped before the cast, since converting a double outside the range of uint16_t is undefined;
  // 70000 becomes 65535.
  return static_cast<uint16_t>(clamp_finite(rounded, 0.0, 65535.0));
}

// Adds in 64 bits, where two int32_t values cannot overflow, then pins the sum to the int32_t
// range: 2147483647 + 5 stays 2147483647, so a glyph far off the frame stays far off it.
int32_t add_saturated(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {
  if (const FT_Error rc = FT_Init_FreeType(&impl_->library); rc != 0) {
    log_error("text", "FreeType could not start (error {})", rc);
    std::abort();
  }
  for (size_t i = 0; i < kFontCount; ++i) {
    std::string error;
    impl_->fonts[i] = std::make_unique<FontFace>(impl_->library, builtin_font_bytes(i), error);
    if (!impl_->fonts[i]->ok()) {
      log_error("text", "built-in font {} does not parse: {}", i, error);
      std::abort();
    }
  }
}

TextRenderer::~TextRenderer() {
  impl_->glyph_cache.clear();
  // The fonts go before the library, because FT_Done_FreeType also destroys the faces still open
  // in it and a FontFace closed later would work on freed memory.
  for (auto& font : impl_->fonts) font.reset();
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

size_t TextRenderer::glyph_cache_entries() const { return impl_->glyph_cache.size(); }
size_t TextRenderer::glyph_cache_bytes() const { return impl_->glyph_cache_bytes; }
size_t TextRenderer::text_layer_bytes() const { return impl_->layers.bytes(); }

std::shared_ptr<const GlyphBitmap> TextRenderer::glyph(size_t font, uint16_t glyph_id, uint16_t px) {
  Impl& im = *impl_;
  // Bounded by emptying whole, never by partial eviction.
  if (im.glyph_cache.size() > kGlyphCacheMaxEntries) {
    im.glyph_cache.clear();
    im.glyph_cache_bytes = 0;
  }
  // The key is built from the resolved index, so an unknown font shares the entries of the font it
  // falls back to.
  const size_t index = im.font_index(font);
  const uint64_t key = cache_key(index, glyph_id, px);
  if (auto it = im.glyph_cache.find(key); it != im.glyph_cache.end()) return it->second;
  std::shared_ptr<const GlyphBitmap> bitmap;
  // At px 0 the bitmap stays null. Null results are cached like the others, with 0 bytes, so a
  // glyph with nothing to draw is not rasterised again at every use.
  if (px != 0) bitmap = im.font(index).rasterize(glyph_id, im.scale(index, px), kMaxGlyphSide);
  const size_t bytes = bitmap ? bitmap->coverage.size() : 0;
  // Tested before the insertion, so the total stays within the bound: a glyph of at most 4096 x
  // 4096 one-byte pixels is 16 MiB and fits an emptied cache of 128 MiB.
  if (im.glyph_cache_bytes + bytes > kGlyphCacheMaxBytes) {
    im.glyph_cache.clear();
    im.glyph_cache_bytes = 0;
  }
  im.glyph_cache.emplace(key, bitmap);
  im.glyph_cache_bytes += bytes;
  return bitmap;
}

void TextRenderer::rasterize_text(FrameBuffer& frame, const TextBlock& block, TextAlign align,
                                  Rgb color, float x, float y, float width, float alpha) {
  const TextPass pass{color, x, y, alpha};
  draw_passes(frame, block, align, width, std::span<const TextPass>(&pass, 1));
}

void TextRenderer::draw_text_with_effects(FrameBuffer& frame, const TextBlock& block,
                                          TextAlign align, const TextStyle& style, float x,
                                          float y, float width) {
  // Written as a negated comparison so that a NaN alpha is turned away too.
  if (!(style.alpha > 0.003f)) return;
  constexpr Rgb kBlack{0, 0, 0};
  // Room for the largest case: one shadow, eight outline copies and the fill. They are queued back
  // to front, so the fill must stay last or the black copies would cover it.
  std::array<TextPass, 10> passes;
  size_t count = 0;
  if (style.shadow) {
    // The offset grows with the text between 1 and 6 pixels: size 54 gives 3, so the shadow lies 3
    // pixels right and 3.9 down.
    const float o = static_cast<float>(clamp_finite(block.size / 18.0f, 1.0, 6.0));
    passes[count++] = TextPass{kBlack, x + o, y + 1.3f * o, 0.55f * style.alpha};
  }
  if (style.outline) {
    const float o = static_cast<float>(clamp_finite(block.size / 22.0f, 1.0, 4.0));
    // 0.7 is close to 1/sqrt(2), which keeps the diagonal copies about as far from the fill as the
    // straight ones: with o = 2 they move 1.4 on each axis.
    const float d = 0.7f * o;
    const float offsets[8][2] = {{-o, 0}, {o, 0}, {0, -o}, {0, o},
                                 {-d, -d}, {d, d}, {-d, d}, {d, -d}};
    for (const auto& off : offsets) {
      passes[count++] = TextPass{kBlack, x + off[0], y + off[1], 0.85f * style.alpha};
    }
  }
  passes[count++] = TextPass{style.color, x, y, style.alpha};
  draw_passes(frame, block, align, width, std::span<const TextPass>(passes.data(), count));
}

void TextRenderer::draw_passes(FrameBuffer& frame, const TextBlock& block, TextAlign align,
                               float width, std::span<const TextPass> passes) {
  if (block.lines.empty()) return;
  const uint16_t px = pixel_size(block.size);
  // Positions come from the exact size, shapes from the whole-pixel size; size 0 draws nothing.
  if (px == 0) return;
  Impl& im = *impl_;
  for (const TextPass& pass : passes) {
    // An invisible pass is skipped before the layer lookup, so it does not count there as having
    // been asked for.
    if (alpha_weight(pass.alpha) == 0) continue;
    im.pens.clear();
    for (size_t i = 0; i < block.lines.size(); ++i) {
      const TextLine& line = block.lines[i];
      float left = pass.x;
      if (align == TextAlign::Center) {
        // Half the spare width goes on the left: x 100, width 400 and a line of 300 start at 150.
        // A line wider than the box overhangs both sides equally.
        left = pass.x + (width - line.width) * 0.5f;
      } else if (align != TextAlign::Left) {
        left = pass.x + width - line.width;
      }
      // Computed from the line number instead of adding to the previous baseline, so rounding does
      // not pile up down the block.
      const int32_t baseline =
          round_coord(pass.y + block.ascent + static_cast<float>(i) * block.line_height);
      for (const PlacedGlyph& placed : line.glyphs) {
        im.pens.push_back(PenGlyph{placed.glyph, round_coord(left + placed.x), baseline});
      }
    }
    if (frame.has_pixels()) {
      TextLayerCache::Found found =
          im.layers.find(block.font, px, im.pens, frame.width(), frame.height());
      if (!found.layer && found.build) {
        im.masks.clear();
        for (const PenGlyph& pen : im.pens) {
          std::shared_ptr<const GlyphBitmap> bitmap = glyph(block.font, pen.glyph, px);
          if (!bitmap) continue;
          // Both positions are read from the bitmap before it is moved into the mask; afterwards
          // the local pointer is null.
          const int32_t mx = add_saturated(pen.x, bitmap->left);
          const int32_t my = add_saturated(pen.baseline, bitmap->top);
          im.masks.push_back(PlacedMask{std::move(bitmap), mx, my});
        }
        found.layer = build_text_layer(im.masks, frame.width(), frame.height());
        im.masks.clear();
        // store files the layer under the key of the last find, so no other find may come between
        // the two calls.
        im.layers.store(found.layer);
      }
      if (found.layer) {
        // Queued with a shared pointer to its layer, which keeps the layer alive even if the cache
        // drops it before the drawing.
        im.ready.emplace_back(std::move(found.layer), pass);
        continue;
      }
    }
    // Drawn glyph by glyph, after the passes before it.
    draw_ready_passes(frame);
    for (const PenGlyph& pen : im.pens) {
      const std::shared_ptr<const GlyphBitmap> bitmap = glyph(block.font, pen.glyph, px);
      if (!bitmap) continue;
      blend_glyph_mask(frame, add_saturated(pen.x, bitmap->left),
                       add_saturated(pen.baseline, bitmap->top), bitmap->width, bitmap->height,
                       bitmap->coverage, pass.color, pass.alpha);
    }
  }
  // While holding, the queue is left for later calls to add to; otherwise it is emptied before
  // returning.
  if (!im.holding) draw_ready_passes(frame);
}

void TextRenderer::hold_text() { impl_->holding = true; }

void TextRenderer::draw_held_text(FrameBuffer& frame) {
  impl_->holding = false;
  draw_ready_passes(frame);
}

void TextRenderer::draw_ready_passes(FrameBuffer& frame) {
  Impl& im = *impl_;
  if (im.ready.empty()) return;
  // Takes the union of the layers' row ranges, then cuts it to the rows the frame allows. If
  // nothing is left the loop does not run, but the queue is still cleared.
  int32_t y0 = im.ready.front().first->y0;
  int32_t y1 = im.ready.front().first->y1;
  for (const auto& [layer, pass] : im.ready) {
    y0 = std::min(y0, layer->y0);
    y1 = std::max(y1, layer->y1);
  }
  y0 = std::max(y0, frame.rows_begin());
  y1 = std::min(y1, frame.rows_end());
  // Every pass over one row before the next row: the row stays in the cache through all of
  // them, and each pixel still takes its blends in the passes' order.
  for (int32_t y = y0; y < y1; ++y) {
    for (const auto& [layer, pass] : im.ready) {
      // The union can be taller than a single layer, as with a shadow set lower than its fill, so
      // each layer's own range is tested.
      if (y >= layer->y0 && y < layer->y1) blend_layer_row(frame, *layer, y, pass.color, pass.alpha);
    }
  }
  im.ready.clear();
}

float TextRenderer::draw_text_block(FrameBuffer& frame, size_t font, std::string_view text,
                                    TextAlign align, float size, float x, float y,
                                    const TextStyle& style) {
  // With no width limit the wrapping breaks at line feeds alone.
  const TextBlock block = wrap_text(font, text, size, std::numeric_limits<float>::max());
  float widest = 0;
  for (const TextLine& line : block.lines) widest = std::fmax(widest, line.width);
  float x0 = x;
  if (align == TextAlign::Center) {
    // The alignment moves the block as a whole, and its lines are then drawn from a common left
    // edge. With x 500 and a widest line of 200, Center starts at 400 and Right at 300.
    x0 = x - widest / 2;
  } else if (align != TextAlign::Left) {
    x0 = x - widest;
  }
  draw_text_with_effects(frame, block, TextAlign::Left, style, x0, y, widest);
  return widest;
}

}  // namespace vesperine
