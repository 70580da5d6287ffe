// TextRenderer's private state, shared by its layout and drawing files. Internal to src/text.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/font_face.h"
#include "text/text_layers.h"
#include "text/text_renderer.h"

namespace vesperine {

struct TextRenderer::Impl {
  FT_Library library = nullptr;
  std::array<std::unique_ptr<FontFace>, kFontCount> fonts;

  // Key: font << 32 | glyph << 16 | px. A null bitmap means "nothing to draw".
  std::unordered_map<uint64_t, std::shared_ptr<const GlyphBitmap>> glyph_cache;
  size_t glyph_cache_bytes = 0;

  TextLayerCache layers;
  // Scratch of draw_passes: the pen positions of one pass, its masks, and the passes held
  // back with their ready layers.
  std::vector<PenGlyph> pens;
  std::vector<PlacedMask> masks;
  std::vector<std::pair<std::shared_ptr<const TextLayer>, TextPass>> ready;
  bool holding = false;  // ready passes wait for draw_held_text

  const FontFace& font(size_t index) const { return *fonts[index < kFontCount ? index : 0]; }
  size_t font_index(size_t index) const { return index < kFontCount ? index : 0; }
  // Pixels per font unit at a text size (the size is the ascent-to-descent height).
  float scale(size_t index, float size) const {
    const FontFace& f = font(index);
    return size / static_cast<float>(f.ascent() - f.descent());
  }
};

}  // namespace vesperine
