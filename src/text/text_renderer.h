// The text engine: four built-in fonts, line layout, wrapping, fitting to a box, and drawing
// of text blocks (with shadow and outline) into a FrameBuffer through cached glyph masks.
//
// A text size is a pixel height: at size S the font's descent line lies S pixels below its
// ascent line, so the scale from font units is S / (ascent - descent) (not S / units-per-em).
//
// Threads: a TextRenderer belongs to one thread (the compositor's). Drawing changes the glyph
// cache; layout (measure, layout_line, wrap, fit) does not. The cached bitmaps are immutable
// and shared, so a bitmap being drawn survives the cache being emptied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/frame_buffer.h"

namespace vesperine {

// Font indices, in the order the fonts are parsed. Any other index is treated as 0.
inline constexpr size_t kFontPlayfair = 0;          // Playfair Display Regular
inline constexpr size_t kFontFigtree = 1;           // Figtree Regular
inline constexpr size_t kFontFigtreeSemiBold = 2;   // Figtree SemiBold
inline constexpr size_t kFontFigtreeBold = 3;       // Figtree Bold
inline constexpr size_t kFontCount = 4;

struct PlacedGlyph {
  uint16_t glyph = 0;
  float x = 0;  // pen position from the start of the line
};

struct TextLine {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;  // pen position after the last glyph; 0 for an empty line
};

struct TextBlock {
  std::vector<TextLine> lines;  // top to bottom; at least one after wrapping
  size_t font = 0;
  float size = 0;
  float line_height = 0;  // distance between two baselines
  float ascent = 0;       // top of the block to the first baseline
};

struct TextStyle {
  float alpha = 1;
  Rgb color{255, 255, 255};
  bool shadow = false;
  bool outline = false;
};

// Values other than Left and Center mean Right.
enum class TextAlign : uint8_t { Left = 0, Center = 1, Right = 2 };

// One rasterised glyph: 8-bit coverage, width x height, placed relative to the pen position on
// the baseline (top is negative above the baseline).
struct GlyphBitmap {
  std::vector<uint8_t> coverage;
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
};

struct TextLayer;

class TextRenderer {
 public:
  // Bound of the glyph cache: when it holds more than this many entries at the next glyph
  // drawn, it is emptied whole.
  static constexpr size_t kGlyphCacheMaxEntries = 6000;
  // Also emptied whole before a glyph whose coverage would take the cache over this many bytes,
  // so that huge sizes cannot make it grow without limit.
  static constexpr size_t kGlyphCacheMaxBytes = size_t{128} << 20;
  // A glyph wider or taller than this many pixels is not drawn (no frame is that large).
  static constexpr int32_t kMaxGlyphSide = 4096;

  // Parses the four built-in fonts; a font that does not parse is a fault of the build and
  // ends the process with the parser's error.
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Advance width of the text on one line at the size; 0 for an empty text.
  float measure_text(size_t font, std::string_view text, float size) const;
  TextLine layout_line(size_t font, std::string_view text, float size) const;
  // Paragraphs at every line feed, words at white space, filled greedily into max_width.
  TextBlock wrap_text(size_t font, std::string_view text, float size, float max_width) const;
  // Tries start, 0.93 x start, ... down to min_size until the block fits max_width x
  // max_height (the widest line may exceed max_width by 2 %).
  TextBlock fit_text(size_t font, std::string_view text, float max_width, float max_height,
                     float start_size, float min_size) const;

  // Shadow, outline and fill of a block whose box has its top-left at (x, y) and the width
  // used for aligning each line.
  void draw_text_with_effects(FrameBuffer& frame, const TextBlock& block, TextAlign align,
                              const TextStyle& style, float x, float y, float width);
  // Lays the text out with line feeds as the only breaks and draws it with x as its left
  // edge, centre or right edge; returns the width of its widest line.
  float draw_text_block(FrameBuffer& frame, size_t font, std::string_view text, TextAlign align,
                        float size, float x, float y, const TextStyle& style);
  // Text drawn into one frame from here on may wait, to be drawn together row by row with
  // the text after it (each row then stays in the cache through all of it) until
  // draw_held_text. Only for drawing that is all text: anything else drawn into the frame
  // meanwhile would land under text that was meant to lie below it.
  void hold_text();
  // Draws what waits and ends the holding.
  void draw_held_text(FrameBuffer& frame);
  // The glyphs of the block in one colour.
  void rasterize_text(FrameBuffer& frame, const TextBlock& block, TextAlign align, Rgb color,
                      float x, float y, float width, float alpha);

  // Vertical metrics of a font at a size (what wrap_text puts into a block).
  float ascent(size_t font, float size) const;
  float line_height(size_t font, float size) const;

  // The glyph cache, for tests and diagnostics.
  size_t glyph_cache_entries() const;
  size_t glyph_cache_bytes() const;
  // Bytes held by the merged masks of text drawn more than once at the same place.
  size_t text_layer_bytes() const;
  // The cached (or newly rasterised) glyph; null when it has nothing to draw.
  std::shared_ptr<const GlyphBitmap> glyph(size_t font, uint16_t glyph_id, uint16_t px);
  // Glyph id of a character (0 when the font lacks it).
  uint16_t glyph_index(size_t font, char32_t c) const;

 private:
  // One drawing of a block: where its box's top-left lies, in which colour and alpha.
  struct TextPass {
    Rgb color;
    float x = 0;
    float y = 0;
    float alpha = 0;
  };
  // The passes in order, each the glyphs of the block in its colour.
  void draw_passes(FrameBuffer& frame, const TextBlock& block, TextAlign align, float width,
                   std::span<const TextPass> passes);
  // The held passes whose layers were ready, drawn row by row.
  void draw_ready_passes(FrameBuffer& frame);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The bytes of a built-in font (index as above), for registering the same fonts elsewhere.
std::span<const unsigned char> builtin_font_bytes(size_t font);

}  // namespace vesperine
