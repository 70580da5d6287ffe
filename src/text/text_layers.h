// Ready-made coverage for text drawn again and again at the same place (a slide held on screen
// over a moving background, both slides of a fade): the glyph masks of one pass merged into a
// few planes in frame coordinates, so that a pass is a few long rows instead of one short blend
// per glyph row. Internal to src/text.
//
// Drawing the planes in order gives exactly the bytes of blending each glyph in turn: a zero
// coverage byte leaves a pixel as it was, and where the inked pixels of two glyphs meet, the
// later glyph lies in a later plane, so every pixel receives its blends in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "canvas/frame_buffer.h"
#include "text/text_renderer.h"

namespace vesperine {

// One glyph of a pass: its pen position on the baseline, in whole pixels.
struct PenGlyph {
  uint16_t glyph = 0;
  int32_t x = 0;
  int32_t baseline = 0;
};

// One glyph's mask where blend_glyph_mask would put it (its top-left pixel).
struct PlacedMask {
  std::shared_ptr<const GlyphBitmap> bitmap;
  int32_t x = 0;
  int32_t y = 0;
};

// Coverage over [x0, x0 + width) x [y0, y0 + height), rows packed, and where each row has
// any: runs of row r are runs[row_runs[r] .. row_runs[r + 1]). Gaps shorter than a few vectors
// stay inside a run, so a run is blended straight through without looking for empty stretches.
struct CoveragePlane {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> coverage;
  std::vector<CoverageRun> runs;
  std::vector<uint32_t> row_runs;
};

struct TextLayer {
  std::vector<CoveragePlane> planes;  // drawn first to last
  int32_t y0 = 0;                     // rows any plane covers: [y0, y1)
  int32_t y1 = 0;
  size_t bytes() const;
};

// The layer of the glyphs inside a frame_width x frame_height frame (what lies outside could
// never be drawn). Null when the glyphs overlap too deeply to be worth it.
std::shared_ptr<TextLayer> build_text_layer(std::span<const PlacedMask> glyphs,
                                            int32_t frame_width, int32_t frame_height);

// Row y of the layer blended in the colour at the alpha, within the frame's clip and row limit.
void blend_layer_row(FrameBuffer& frame, const TextLayer& layer, int32_t y, Rgb color, float alpha);

// Layers of the passes asked for more than once, least recently used dropped beyond a byte
// budget. A pass seen for the first time gets none: text that moves on every frame (a push,
// a rising slide, the ticker) is then never merged for nothing.
class TextLayerCache {
 public:
  static constexpr size_t kMaxBytes = size_t{32} << 20;

  struct Found {
    std::shared_ptr<const TextLayer> layer;
    bool build = false;  // no layer yet, but this pass was asked for before: worth building
  };
  // The pass of these glyphs of the font at the size in a frame of this size.
  Found find(size_t font, uint16_t px, std::span<const PenGlyph> glyphs, int32_t frame_width,
             int32_t frame_height);
  // Keeps the layer for the pass last given to find (a layer too large is not kept).
  void store(std::shared_ptr<const TextLayer> layer);
  size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    std::vector<int32_t> key;
    std::shared_ptr<const TextLayer> layer;
    uint64_t last_use = 0;
  };

  std::vector<int32_t> key_;  // the key of the pass last asked for
  uint64_t hash_ = 0;
  std::unordered_set<uint64_t> seen_;
  std::unordered_map<uint64_t, Entry> layers_;
  size_t bytes_ = 0;
  uint64_t use_counter_ = 0;
};

}  // namespace vesperine
