// One RGBA picture being drawn, with its clip rectangle, and the raster primitives that draw
// into it. Every output picture is composed with these operations alone.
//
// Arithmetic shared by all primitives (bit-exact, integer):
// - A float coordinate becomes a pixel by rounding half away from zero, saturated to i32
//   (NaN gives 0). A float rectangle covers columns [round(x), round(x + w)) and rows
//   [round(y), round(y + h)), the sums taken in f32, intersected with the clip.
// - The weight of an alpha is trunc(clamp(alpha, 0, 1) * 256), NaN giving 0.
// - A blend is new = (old * (256 - a) + value * a) >> 8 on R, G and B; the alpha byte is
//   left alone, so a cleared frame stays opaque.
//
// Threads: a FrameBuffer belongs to one thread while it is drawn. The primitives take no locks
// and allocate nothing per call (scratch for scaled drawing is kept in the frame and grows
// only when a larger picture is drawn than before).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Colours are the saved data's Rgb (header-only; canvas does not link the model).
#include "model/color.h"

namespace vesperine {

// Half-open pixel rectangle [x0, x1) x [y0, y1). Inside a frame it always lies within
// 0..width and 0..height; it may be inverted, which lets nothing be drawn.
struct ClipRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  friend constexpr bool operator==(ClipRect, ClipRect) = default;
};

// Whether blit_image weighs each pixel by the image's own alpha.
enum class ImageAlpha : uint8_t { Ignore, Use };

// The darkening draw_image_scaled_shaded and blit_image_shaded give each pixel as they store it: the dim (what
// fill_rect of black at weight `dim` gives), then the mask at strength k (each of R, G, B
// becomes (c x (256 - ((m x k) >> 8))) >> 8, m the mask byte under the pixel). `mask` holds
// one byte per frame pixel, rows of the frame's width; an empty mask or k = 0 darkens nothing.
struct StoreShade {
  uint32_t dim = 0;  // 0..256
  std::span<const uint8_t> mask;
  uint32_t k = 0;  // 0..256
};

// Scratch for draw_image_scaled: per-column tables and filtered rows. The column tables
// depend only on the geometry in `columns_for` and are kept while it stays the same (a
// picture drawn band by band, or zoomed alike on both outputs).
struct ScaleScratch {
  struct ColumnGeometry {
    int32_t image_width = 0;
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t box = 0;  // 0 bilinear, else the box width
    float x = 0.0f;
    float sx = 0.0f;
  };
  bool columns_valid = false;
  ColumnGeometry columns_for;
  std::vector<int32_t> col_index;
  std::vector<uint16_t> col_weight;
  // The same columns as loads and byte orders per four pixels, where they fit (groups_ready).
  bool groups_ready = false;
  std::vector<int32_t> group_source;
  std::vector<uint8_t> group_weight;
  std::vector<uint16_t> row_a;
  std::vector<uint16_t> row_b;
  std::vector<uint16_t> box_sum;
  std::vector<uint8_t> out_row;
};

class BandPool;

class FrameBuffer {
 public:
  // Largest width or height accepted; larger values are clamped (an 8K frame is 7680 wide).
  static constexpr int32_t kMaxSide = 16384;

  // An empty 0 x 0 frame: every primitive draws nothing into it.
  FrameBuffer() = default;
  // width x height x 4 zero bytes and a clip over the whole frame. Negative sizes give 0.
  FrameBuffer(int32_t width, int32_t height);
  // The same, reusing `storage` (resized and zeroed) so that pooled buffers avoid a fresh
  // allocation.
  FrameBuffer(int32_t width, int32_t height, std::vector<uint8_t> storage);
  // Takes `storage` as the pixels without clearing them: it is only resized to width x height
  // x 4, so a pooled buffer of the right size keeps the bytes of its last frame. For a caller
  // that overwrites every byte before it reads any (clearing an 8 MB frame that is about to be
  // covered costs as much as a copy of it).
  static FrameBuffer adopt(int32_t width, int32_t height, std::vector<uint8_t> storage);
  // A width x height frame that holds no pixels: its size and clip behave as in a real frame,
  // but every primitive draws nothing into it. Layers that an opaque layer above them will
  // cover are drawn into one, so whatever else their drawing does still happens.
  static FrameBuffer without_pixels(int32_t width, int32_t height);
  // False only for a frame made by without_pixels (of a size above 0).
  bool has_pixels() const { return pixels_.size() == stride() * static_cast<size_t>(height_); }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // Row y starts at byte y * width * 4; pixel bytes are R, G, B, A. (A frame without pixels
  // has no rows.)
  std::span<uint8_t> pixels() {
    if (tracking_) note_rows(0, height_);
    return pixels_;
  }
  std::span<const uint8_t> pixels() const { return pixels_; }
  uint8_t* row(int32_t y) {
    if (tracking_) note_rows(y, y + 1);
    return pixels_.data() + static_cast<size_t>(y) * stride();
  }
  const uint8_t* row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * stride(); }
  size_t stride() const { return static_cast<size_t>(width_) * 4; }

  const ClipRect& clip() const { return clip_; }
  // Clip over the whole frame.
  void reset_clip();
  // Every pixel opaque black (R = G = B = 0, A = 255) and the clip reset. Within the row
  // limit only, when one is set.
  void clear_opaque_black();

  // Limits every drawing to rows [y0, y1), whatever the clip says; the clip itself and all
  // geometry stay those of the whole frame. A layer drawn band by band this way gives the
  // same pixels as drawn whole, while each band stays in the cache through all of its steps.
  void limit_rows(int32_t y0, int32_t y1);
  void unlimit_rows();
  // The rows drawing may touch now: [rows_begin(), rows_end()), within 0..height.
  int32_t rows_begin() const { return row_limit_y0_; }
  int32_t rows_end() const { return row_limit_y1_ < height_ ? row_limit_y1_ : height_; }

  // Counts the rows that may be written from now on: every row handed out by row() and all of
  // them for the mutable pixels(), so [touched_begin(), touched_end()) holds every row drawn
  // since (empty: begin >= end). Only for a frame that one thread draws alone: the rows band
  // threads ask for at the same time must not be counted.
  void track_rows();
  void untrack_rows() { tracking_ = false; }
  bool tracking_rows() const { return tracking_; }
  int32_t touched_begin() const { return touched_y0_; }
  int32_t touched_end() const { return touched_y1_; }

  // Hands the pixel storage back (for a pool or for publishing); the frame becomes 0 x 0.
  std::vector<uint8_t> release_pixels();

 private:
  friend void set_clip(FrameBuffer& frame, float x0, float y0, float x1, float y1);
  friend void draw_image_scaled(FrameBuffer& frame, std::span<const uint8_t> image,
                                int32_t image_width, int32_t image_height, float x, float y,
                                float w, float h, float opacity);
  friend void draw_image_scaled_shaded(FrameBuffer& frame, std::span<const uint8_t> image,
                                       int32_t image_width, int32_t image_height, float x,
                                       float y, float w, float h, float opacity,
                                       const StoreShade& shade, BandPool* bands);

  void note_rows(int32_t y0, int32_t y1) {
    if (y0 < touched_y0_) touched_y0_ = y0;
    if (y1 > touched_y1_) touched_y1_ = y1;
  }

  struct KeepBytes {};
  FrameBuffer(int32_t width, int32_t height, std::vector<uint8_t> storage, KeepBytes);

  std::vector<uint8_t> pixels_;
  ClipRect clip_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t row_limit_y0_ = 0;
  int32_t row_limit_y1_ = kMaxSide;
  bool tracking_ = false;
  int32_t touched_y0_ = 0;
  int32_t touched_y1_ = 0;

  // Scratch for draw_image_scaled of the calling thread.
  ScaleScratch scratch_;
};

// Fills the rectangle with the colour at the alpha (plain stores when the weight is 256).
void fill_rect(FrameBuffer& frame, Rgb color, float x, float y, float w, float h, float alpha);

// Fills the rectangle with corners of the radius (clamped to half the shorter side), smoothed
// by distance to the inner rectangle. A radius below 1 draws exactly what fill_rect draws.
void fill_rounded_rect(FrameBuffer& frame, Rgb color, float x, float y, float w, float h,
                       float radius, float alpha);

// Sets the clip: each value rounded, x clamped to 0..width and y to 0..height.
void set_clip(FrameBuffer& frame, float x0, float y0, float x1, float y1);

// Copies an RGBA image (image_width x image_height, rows packed) with its top-left pixel at
// (x, y). At full opacity with ImageAlpha::Ignore rows are copied whole and the alpha set to
// 255; otherwise pixels are blended. An image shorter than its stated size draws nothing.
void blit_image(FrameBuffer& frame, std::span<const uint8_t> image, int32_t image_width,
                int32_t image_height, int32_t x, int32_t y, float opacity, ImageAlpha alpha_mode);

// Draws an RGBA image stretched into the rectangle: box averaging when it shrinks by 1.6 or
// more both ways, bilinear sampling otherwise (7-bit weights across, 8-bit down). The image's alpha is
// ignored. An image smaller than 2 x 2, a rectangle under 1 pixel, or a byte list shorter than
// the stated size draws nothing.
void draw_image_scaled(FrameBuffer& frame, std::span<const uint8_t> image, int32_t image_width,
                       int32_t image_height, float x, float y, float w, float h, float opacity);

// draw_image_scaled, each pixel it covers then shaded and stored opaque (alpha 255): the bytes
// of draw_image_scaled over an opaque pixel, then fill_rect of black at the dim weight and the
// mask darkening, in one pass. At weight 0 nothing is drawn (and nothing shaded).
// With `bands` and a frame at least BandPool::kMinHeight high, its threads draw the rows
// together (the same bytes).
void draw_image_scaled_shaded(FrameBuffer& frame, std::span<const uint8_t> image,
                              int32_t image_width, int32_t image_height, float x, float y, float w,
                              float h, float opacity, const StoreShade& shade,
                              BandPool* bands = nullptr);
// The same for blit_image with ImageAlpha::Ignore.
void blit_image_shaded(FrameBuffer& frame, std::span<const uint8_t> image, int32_t image_width,
                       int32_t image_height, int32_t x, int32_t y, float opacity,
                       const StoreShade& shade, BandPool* bands = nullptr);

// One picture of a stage: what draw_image_scaled_shaded draws (stretched into x, y, w, h), or
// what blit_image_shaded draws (at the whole pixel x, y; w and h unused).
struct StageLayer {
  std::span<const uint8_t> image;
  int32_t image_width = 0;
  int32_t image_height = 0;
  bool stretched = false;
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  float opacity = 1.0f;
  StoreShade shade;
};

// The layers drawn one over another: the bytes of drawing each whole in turn, but a few rows at
// a time through all of them, so each row of the frame goes to memory once however many layers
// cover it. With `copy_into` (frame-sized), each finished row is copied there too, while it is
// still in the cache. With `bands` and a frame at least BandPool::kMinHeight high, its threads
// draw the rows together.
void draw_stage_layers(FrameBuffer& frame, std::span<const StageLayer> layers, BandPool* bands,
                       std::span<uint8_t> copy_into = {});

// Paints the colour through an 8-bit coverage mask (mask_width x mask_height, rows packed)
// placed at (x, y): weight = (alpha weight * mask byte) >> 8. A mask shorter than its stated
// size draws nothing.
void blend_glyph_mask(FrameBuffer& frame, int32_t x, int32_t y, int32_t mask_width,
                      int32_t mask_height, std::span<const uint8_t> mask, Rgb color, float alpha);

// A run [begin, end) of one coverage row, as offsets from the row's first pixel.
struct CoverageRun {
  int32_t begin = 0;
  int32_t end = 0;
};

// What blend_glyph_mask does to row y for a one-row mask starting at column x, for the
// columns of the runs only: the bytes outside them must be zero (they would leave the row as
// it was). Runs lie within the mask, in increasing order.
void blend_coverage_runs(FrameBuffer& frame, int32_t x, int32_t y, std::span<const uint8_t> mask,
                         std::span<const CoverageRun> runs, Rgb color, float alpha);

// The shared rules, exposed for callers that place things the same way.
// Round half away from zero, saturate to i32, NaN gives 0.
int32_t round_coord(float value);
// trunc(clamp(alpha, 0, 1) * 256), NaN gives 0: 0..256.
uint32_t alpha_weight(float alpha);

}  // namespace vesperine
