// Whole-pixel image copies and coverage masks.
#include <algorithm>
#include <cstring>

#include "canvas/band_pool.h"
#include "canvas/frame_buffer.h"
#include "canvas/raster_rows.h"
#include "canvas/shade_rows.h"
#include "canvas/stage_rows.h"

namespace vesperine {
namespace {

// True when `bytes` holds at least width x height x units bytes (sizes non-negative).
bool holds(std::span<const uint8_t> bytes, int32_t width, int32_t height, size_t units) {
  // Tested before the casts, which would turn a negative size into a huge one.
  if (width < 0 || height < 0) return false;
  // Cannot wrap for the units used here: even two of the largest int32_t sizes times 4 stay below
  // 2^64.
  const uint64_t need = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * units;
  return bytes.size() >= need;
}

}  // namespace

void blit_image(FrameBuffer& frame, std::span<const uint8_t> image, int32_t image_width,
                int32_t image_height, int32_t x, int32_t y, float opacity, ImageAlpha alpha_mode) {
  const uint32_t a = alpha_weight(opacity);
  if (a == 0) return;
  // A buffer too short for its stated size draws nothing at all, because the row pointers below
  // are not checked again.
  if (!holds(image, image_width, image_height, 4)) return;
  const raster::Span s = raster::box_span(frame, x, y, image_width, image_height);
  if (s.empty()) return;
  const size_t n = s.width();
  // Rows are taken as tightly packed, four bytes a pixel with no padding.
  const size_t image_stride = static_cast<size_t>(image_width) * 4;
  // s.x0 >= x and s.y0 >= y, so these offsets are non-negative and inside the image.
  const size_t src_x = static_cast<size_t>(static_cast<int64_t>(s.x0) - x);
  for (int32_t row = s.y0; row < s.y1; ++row) {
    // Widened before subtracting, since `row - y` could overflow 32 bits for a far negative y. An
    // image placed at y = -10 starts at its own row 10 when the first visible row is 0.
    const size_t src_y = static_cast<size_t>(static_cast<int64_t>(row) - y);
    const uint8_t* src = image.data() + src_y * image_stride + src_x * 4;
    uint8_t* dst = frame.row(row) + static_cast<size_t>(s.x0) * 4;
    // Only this mode uses the image's own alpha. The other two treat the image as opaque, and at
    // full weight the pixels can be copied without blending.
    if (alpha_mode == ImageAlpha::Use) {
      raster::blend_image_alpha(dst, src, n, a);
    } else if (a >= 256) {
      raster::copy_opaque(dst, src, n);
    } else {
      raster::blend_image_uniform(dst, src, n, a);
    }
  }
}

namespace {

// blit_image_shaded's rows within [y0, y1) of the image placed at (x, y).
void shaded_rows_at(FrameBuffer& frame, std::span<const uint8_t> image, int32_t image_width,
                    int32_t image_height, int32_t x, int32_t y, uint32_t a,
                    const StoreShade& shade, int32_t y0, int32_t y1) {
  // Cut twice, first to the frame and then to the caller's rows. A band that misses the image ends
  // up empty and returns.
  raster::Span s = raster::box_span(frame, x, y, image_width, image_height);
  s.y0 = std::max(s.y0, y0);
  s.y1 = std::min(s.y1, y1);
  if (s.empty()) return;
  // Built inside the call, so bands running at the same time each have their own.
  const raster::RowShade row_shade(frame, shade, a);
  const size_t image_stride = static_cast<size_t>(image_width) * 4;
  const size_t src_x = static_cast<size_t>(static_cast<int64_t>(s.x0) - x);
  for (int32_t row = s.y0; row < s.y1; ++row) {
    const size_t src_y = static_cast<size_t>(static_cast<int64_t>(row) - y);
    // The row and column passed along are frame positions, while the source pointer is already
    // offset into the image.
    row_shade.store(frame.row(row) + static_cast<size_t>(s.x0) * 4,
                    image.data() + src_y * image_stride + src_x * 4, row, s.x0, s.width());
  }
}

}  // namespace

// Draws on the calling thread and touches no BandPool, so it can be used inside a band without
// re-entering run(). Its checks are made on every call because each call stands alone.
void raster::blit_shaded_rows(FrameBuffer& frame, const StageLayer& layer, int32_t y0,
                              int32_t y1) {
  const uint32_t a = alpha_weight(layer.opacity);
  if (a == 0 || !holds(layer.image, layer.image_width, layer.image_height, 4)) return;
  shaded_rows_at(frame, layer.image, layer.image_width, layer.image_height,
                 round_coord(layer.x), round_coord(layer.y), a, layer.shade, y0, y1);
}

void blit_image_shaded(FrameBuffer& frame, std::span<const uint8_t> image, int32_t image_width,
                       int32_t image_height, int32_t x, int32_t y, float opacity,
                       const StoreShade& shade, BandPool* bands) {
  const uint32_t a = alpha_weight(opacity);
  if (a == 0) return;
  if (!holds(image, image_width, image_height, 4)) return;
  // Clipped here as well, so that the bands share out only the visible rows and not the whole
  // image height.
  const raster::Span s = raster::box_span(frame, x, y, image_width, image_height);
  if (s.empty()) return;
  // Capturing by reference is enough, as run() returns only after the last band is done.
  const auto rows = [&](int32_t y0, int32_t y1) {
    shaded_rows_at(frame, image, image_width, image_height, x, y, a, shade, y0, y1);
  };
  // The frame's height decides, not the image's: a small image on a 1080-row frame is still split
  // among the workers.
  if (bands && frame.height() >= BandPool::kMinHeight) {
    bands->run(s.y0, s.y1, [&](int, int32_t y0, int32_t y1) { rows(y0, y1); });
  } else {
    rows(s.y0, s.y1);
  }
}

void blend_glyph_mask(FrameBuffer& frame, int32_t x, int32_t y, int32_t mask_width,
                      int32_t mask_height, std::span<const uint8_t> mask, Rgb color, float alpha) {
  const uint32_t a = alpha_weight(alpha);
  if (a == 0) return;
  // A mask has one byte a pixel, so its row stride is `mask_width` while the frame advances by
  // four bytes a pixel.
  if (!holds(mask, mask_width, mask_height, 1)) return;
  const raster::Span s = raster::box_span(frame, x, y, mask_width, mask_height);
  if (s.empty()) return;
  const size_t n = s.width();
  const size_t src_x = static_cast<size_t>(static_cast<int64_t>(s.x0) - x);
  for (int32_t row = s.y0; row < s.y1; ++row) {
    const size_t src_y = static_cast<size_t>(static_cast<int64_t>(row) - y);
    const uint8_t* m = mask.data() + src_y * static_cast<size_t>(mask_width) + src_x;
    raster::blend_mask(frame.row(row) + static_cast<size_t>(s.x0) * 4, m, n, color, a);
  }
}

namespace {

// The columns of a run inside [x0, x1), for a mask whose first byte lies at column x.
struct RunColumns {
  int64_t begin;
  int64_t end;
};
// Run bounds are offsets into the mask, and adding x makes them frame columns. With x = -5 and a
// span starting at 0, a run of 2 to 12 covers columns -3 to 7 and is cut to 0 to 7. A run wholly
// outside the span comes back with begin at or above end, which callers must skip.
RunColumns run_columns(const CoverageRun& run, int64_t x, const raster::Span& s) {
  return RunColumns{std::max<int64_t>(x + run.begin, s.x0), std::min<int64_t>(x + run.end, s.x1)};
}

#if VESPERINE_RASTER_AVX2
// The runs of one row with the kernel's constants made once: runs are short (a letter or a
// word), so setting them up per run would cost as much as blending.
VESPERINE_AVX2 void blend_runs_avx2(uint8_t* row, int64_t x, const uint8_t* mask,
                                    std::span<const CoverageRun> runs, const raster::Span& s,
                                    Rgb color, uint32_t a) {
  const raster::MaskBlendAvx2 k = raster::mask_blend_avx2(color, a);
  for (const CoverageRun& run : runs) {
    const RunColumns cols = run_columns(run, x, s);
    if (cols.begin >= cols.end) continue;
    const auto n = static_cast<size_t>(cols.end - cols.begin);
    uint8_t* dst = row + cols.begin * 4;
    // Takes the mask from the first visible column: with x = -5, column 0 reads mask byte 5.
    const uint8_t* m = mask + (cols.begin - x);
    // `done` counts pixels, not bytes, so it moves the frame pointer by four times as much as the
    // mask pointer. Pixels the group kernel leaves over go through blend_mask with the same colour
    // and weight.
    const size_t done = raster::blend_mask_groups_avx2(k, dst, m, n);
    if (done < n) raster::blend_mask(dst + done * 4, m + done, n - done, color, a);
  }
}
#endif

}  // namespace

void blend_coverage_runs(FrameBuffer& frame, int32_t x, int32_t y, std::span<const uint8_t> mask,
                         std::span<const CoverageRun> runs, Rgb color, float alpha) {
  const uint32_t a = alpha_weight(alpha);
  if (a == 0 || runs.empty()) return;
  // The mask is a single row, so its box is as wide as the mask has bytes and one pixel high.
  // Coverage outside the runs is never read, so the runs must include every column that should
  // show.
  const raster::Span s = raster::box_span(frame, x, y, static_cast<int32_t>(mask.size()), 1);
  if (s.empty()) return;
  // Fetched only after the empty test, since y may lie outside the frame.
  uint8_t* row = frame.row(y);
#if VESPERINE_RASTER_AVX2
  // Being compiled in does not mean the processor has AVX2, so it is asked at run time before the
  // kernel is entered.
  if (raster::cpu_has_avx2()) {
    blend_runs_avx2(row, x, mask.data(), runs, s, color, a);
    return;
  }
#endif
  // Uses the same clipping and mask offsets as blend_runs_avx2; a change to either belongs in
  // both, or the picture would depend on the processor.
  for (const CoverageRun& run : runs) {
    const RunColumns cols = run_columns(run, x, s);
    if (cols.begin >= cols.end) continue;
    raster::blend_mask(row + cols.begin * 4, mask.data() + (cols.begin - x),
                       static_cast<size_t>(cols.end - cols.begin), color, a);
  }
}

}  // namespace vesperine
