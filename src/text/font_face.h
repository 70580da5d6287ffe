// One parsed TrueType font: character map, advances and legacy pair kerning in font units,
// vertical metrics, and rasterisation of a glyph outline scaled to a pixel size.
// Internal to src/text.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "text/text_renderer.h"

namespace vesperine {

class FontFace {
 public:
  // Parses the first font of `bytes` (which must outlive the face); on failure `error` says why
  // and the face is unusable.
  FontFace(FT_Library library, std::span<const unsigned char> bytes, std::string& error);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  bool ok() const { return face_ != nullptr; }
  int32_t ascent() const { return ascent_; }
  int32_t descent() const { return descent_; }
  int32_t line_gap() const { return line_gap_; }

  uint16_t glyph_index(char32_t c) const;
  // Horizontal advance of a glyph in font units (0 for an id the font lacks).
  int32_t advance(uint16_t glyph) const {
    return glyph < advances_.size() ? advances_[glyph] : 0;
  }
  // Pair kerning from a legacy 'kern' table, in font units; 0 without one.
  int32_t kerning(uint16_t left, uint16_t right) const;

  // The outline of a glyph scaled by `scale` pixels per font unit and rasterised into 8-bit
  // coverage. Null when the glyph has no outline, an empty pixel box, or a box wider or
  // taller than max_side.
  std::shared_ptr<const GlyphBitmap> rasterize(uint16_t glyph, float scale, int32_t max_side) const;

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  int32_t line_gap_ = 0;
  bool has_kerning_ = false;
  // Glyph ids of U+0000..U+2FFF (the scripts text is written in); others ask the cmap.
  std::vector<uint16_t> low_map_;
  std::vector<int32_t> advances_;
};

}  // namespace vesperine
