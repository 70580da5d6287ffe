// Construction, the glyph cache and drawing of laid-out blocks.
#include "text/text_renderer.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "text/renderer_impl.h"
#include "util/log.h"
#include "util/numeric.h"

namespace vesperine {
namespace {

uint64_t cache_key(size_t font, uint16_t glyph, uint16_t px) {
  return (static_cast<uint64_t>(font) << 32) | (static_cast<uint64_t>(glyph) << 16) | px;
}

// The whole-pixel size glyph shapes are made at: rounded half away from zero, 0..65535.
uint16_t pixel_size(float size) {
  const double rounded = std::round(static_cast<double>(size));
  return static_cast<uint16_t>(clamp_finite(rounded, 0.0, 65535.0));
}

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
  for (auto& font : impl_->fonts) font.reset();
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

size_t TextRenderer::glyph_cache_entries() const { return impl_->glyph_cache.size(); }
size_t TextRenderer::glyph_cache_bytes() const { return impl_->glyph_cache_bytes; }

std::shared_ptr<const GlyphBitmap> TextRenderer::glyph(size_t font, uint16_t glyph_id, uint16_t px) {
  Impl& im = *impl_;
  // Bounded by emptying whole, never by partial eviction.
  if (im.glyph_cache.size() > kGlyphCacheMaxEntries) {
    im.glyph_cache.clear();
    im.glyph_cache_bytes = 0;
  }
  const size_t index = im.font_index(font);
  const uint64_t key = cache_key(index, glyph_id, px);
  if (auto it = im.glyph_cache.find(key); it != im.glyph_cache.end()) return it->second;
  std::shared_ptr<const GlyphBitmap> bitmap;
  if (px != 0) bitmap = im.font(index).rasterize(glyph_id, im.scale(index, px), kMaxGlyphSide);
  const size_t bytes = bitmap ? bitmap->coverage.size() : 0;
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
  if (block.lines.empty()) return;
  const uint16_t px = pixel_size(block.size);
  // Positions come from the exact size, shapes from the whole-pixel size; size 0 draws nothing.
  if (px == 0) return;
  if (alpha_weight(alpha) == 0) return;
  for (size_t i = 0; i < block.lines.size(); ++i) {
    const TextLine& line = block.lines[i];
    float left = x;
    if (align == TextAlign::Center) {
      left = x + (width - line.width) * 0.5f;
    } else if (align != TextAlign::Left) {
      left = x + width - line.width;
    }
    const int32_t baseline =
        round_coord(y + block.ascent + static_cast<float>(i) * block.line_height);
    for (const PlacedGlyph& placed : line.glyphs) {
      const std::shared_ptr<const GlyphBitmap> bitmap = glyph(block.font, placed.glyph, px);
      if (!bitmap) continue;
      const int32_t gx = round_coord(left + placed.x);
      blend_glyph_mask(frame, add_saturated(gx, bitmap->left), add_saturated(baseline, bitmap->top),
                       bitmap->width, bitmap->height, bitmap->coverage, color, alpha);
    }
  }
}

void TextRenderer::draw_text_with_effects(FrameBuffer& frame, const TextBlock& block,
                                          TextAlign align, const TextStyle& style, float x,
                                          float y, float width) {
  if (!(style.alpha > 0.003f)) return;
  constexpr Rgb kBlack{0, 0, 0};
  if (style.shadow) {
    const float o = static_cast<float>(clamp_finite(block.size / 18.0f, 1.0, 6.0));
    rasterize_text(frame, block, align, kBlack, x + o, y + 1.3f * o, width, 0.55f * style.alpha);
  }
  if (style.outline) {
    const float o = static_cast<float>(clamp_finite(block.size / 22.0f, 1.0, 4.0));
    const float d = 0.7f * o;
    const float offsets[8][2] = {{-o, 0}, {o, 0}, {0, -o}, {0, o},
                                 {-d, -d}, {d, d}, {-d, d}, {d, -d}};
    for (const auto& off : offsets) {
      rasterize_text(frame, block, align, kBlack, x + off[0], y + off[1], width, 0.85f * style.alpha);
    }
  }
  rasterize_text(frame, block, align, style.color, x, y, width, style.alpha);
}

float TextRenderer::draw_text_block(FrameBuffer& frame, size_t font, std::string_view text,
                                    TextAlign align, float size, float x, float y,
                                    const TextStyle& style) {
  const TextBlock block = wrap_text(font, text, size, std::numeric_limits<float>::max());
  float widest = 0;
  for (const TextLine& line : block.lines) widest = std::fmax(widest, line.width);
  float x0 = x;
  if (align == TextAlign::Center) {
    x0 = x - widest / 2;
  } else if (align != TextAlign::Left) {
    x0 = x - widest;
  }
  draw_text_with_effects(frame, block, TextAlign::Left, style, x0, y, widest);
  return widest;
}

}  // namespace vesperine
