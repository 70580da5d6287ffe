// Scaled image drawing, separable: per-column source tables are made once per call, each
// source row is filtered across once (and kept while consecutive destination rows need it),
// then rows are combined downwards. The box average is exact; the bilinear sample weighs
// across with 7 bits and rounds once downwards, within one level of the exact 4-tap sum.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/band_pool.h"
#include "canvas/frame_buffer.h"
#include "canvas/raster_rows.h"
#include "canvas/scale_rows.h"
#include "canvas/shade_rows.h"
#include "canvas/stage_rows.h"
#include "util/numeric.h"

namespace vesperine {
namespace {

// floor(n / d) as (n * m) >> 16 with m = ceil(65536 / d): exact for every box sum that can
// occur (n <= 16 * 255) and every box size (d = kx * ky with kx, ky in 2..4).
constexpr uint32_t reciprocal(uint32_t d) { return (65536 + d - 1) / d; }
constexpr bool reciprocal_exact() {
  for (uint32_t kx = 2; kx <= 4; ++kx) {
    for (uint32_t ky = 2; ky <= 4; ++ky) {
      const uint32_t d = kx * ky;
      for (uint32_t n = 0; n <= d * 255; ++n) {
        if (((n * reciprocal(d)) >> 16) != n / d) return false;
      }
    }
  }
  return true;
}
static_assert(reciprocal_exact());

template <class T>
T* grow(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// True when the column tables in `scratch` were made for `geometry` (compared bit by bit);
// otherwise records `geometry` as the one about to be made.
bool columns_ready(ScaleScratch& scratch, const ScaleScratch::ColumnGeometry& geometry) {
  if (scratch.columns_valid &&
      std::memcmp(&scratch.columns_for, &geometry, sizeof geometry) == 0) {
    return true;
  }
  scratch.columns_for = geometry;
  scratch.columns_valid = true;
  return false;
}

// The scaled picture row by row: `put(j, x0, pixels, n)` stores the n filtered pixels of
// destination row j from column x0 on; where they are the bilinear combination of two rows
// filtered across, `put_combined(j, x0, h0, h1, wy, n)` stores combine_down(h0, h1, wy) instead.
// The caller has checked the image and the rectangle. Only rows [row_begin, row_end) are drawn.
template <class Put, class PutCombined>
void scaled_rows(const FrameBuffer& frame, ScaleScratch& scratch, std::span<const uint8_t> image,
                 int32_t image_width, int32_t image_height, float x, float y, float w, float h,
                 int32_t row_begin, int32_t row_end, const Put& put,
                 const PutCombined& put_combined) {
  using Geometry = ScaleScratch::ColumnGeometry;
  raster::Span s = raster::rect_span(frame, x, y, w, h);
  s.y0 = std::max(s.y0, row_begin);
  s.y1 = std::min(s.y1, row_end);
  if (s.empty()) return;

  const float sx = static_cast<float>(image_width) / w;
  const float sy = static_cast<float>(image_height) / h;
  const size_t n = s.width();
  const size_t image_stride = static_cast<size_t>(image_width) * 4;
  int32_t* col = grow(scratch.col_index, n);

  if (sx >= 1.6f && sy >= 1.6f) {
    // Box averaging over kx x ky source pixels.
    const int32_t kx = std::clamp(static_cast<int32_t>(std::ceil(std::fmin(sx, 8.0f))), 2, 4);
    const int32_t ky = std::clamp(static_cast<int32_t>(std::ceil(std::fmin(sy, 8.0f))), 2, 4);
    if (!columns_ready(scratch, Geometry{image_width, s.x0, s.x1, kx, x, sx})) {
      for (size_t i = 0; i < n; ++i) {
        const float fx = (static_cast<float>(s.x0 + static_cast<int32_t>(i)) - x) * sx;
        col[i] = std::clamp(saturate_cast<int32_t>(static_cast<double>(fx)), 0, image_width - kx);
      }
    }
    // Columns are non-decreasing, so the source columns used lie in one run.
    const size_t first_col = static_cast<size_t>(col[0]);
    const size_t span_cols = static_cast<size_t>(col[n - 1] + kx) - first_col;
    uint16_t* sum = grow(scratch.box_sum, span_cols * 4);
    uint8_t* out = grow(scratch.out_row, n * 4);
    const uint32_t m = reciprocal(static_cast<uint32_t>(kx * ky));
    for (int32_t j = s.y0; j < s.y1; ++j) {
      const float fy = (static_cast<float>(j) - y) * sy;
      const int32_t r = std::clamp(saturate_cast<int32_t>(static_cast<double>(fy)), 0,
                                   image_height - ky);
      // Vertical sums of ky rows, every byte lane (at most 4 x 255: fits 16 bits).
      const uint8_t* src = image.data() + static_cast<size_t>(r) * image_stride + first_col * 4;
      for (size_t k = 0; k < span_cols * 4; ++k) sum[k] = src[k];
      for (int32_t dy = 1; dy < ky; ++dy) {
        const uint8_t* srow = src + static_cast<size_t>(dy) * image_stride;
        for (size_t k = 0; k < span_cols * 4; ++k) sum[k] = static_cast<uint16_t>(sum[k] + srow[k]);
      }
      switch (kx) {
        case 2: raster::box_across<2>(sum, col, first_col, n, m, out); break;
        case 3: raster::box_across<3>(sum, col, first_col, n, m, out); break;
        default: raster::box_across<4>(sum, col, first_col, n, m, out); break;
      }
      put(j, s.x0, out, n);
    }
    return;
  }

  // Bilinear: per-column source column and weights (256 - wx four times, then wx four times).
  uint16_t* wcol = grow(scratch.col_weight, n * 8);
  int32_t* group_source = grow(scratch.group_source, n);
  uint8_t* group_weight = grow(scratch.group_weight, n * 8);
#if VESPERINE_RASTER_AVX2
  const bool wide = raster::cpu_has_avx2();
#else
  const bool wide = false;
#endif
  const float max_fx = static_cast<float>(image_width - 2);
  const bool same_columns =
      columns_ready(scratch, Geometry{image_width, s.x0, s.x1, 0, x, sx});
  for (size_t i = same_columns ? n : 0; i < n; ++i) {
    const float cx = static_cast<float>(s.x0 + static_cast<int32_t>(i)) + 0.5f;
    const float fx = static_cast<float>(clamp_finite((cx - x) * sx - 0.5f, 0.0, max_fx));
    const int32_t c0 = static_cast<int32_t>(fx);
    col[i] = c0;
    // The 8-bit weight's upper 7 bits.
    const auto wx = static_cast<uint16_t>(static_cast<uint32_t>((fx - static_cast<float>(c0)) * 256.0f) >> 1);
    for (size_t k = 0; k < 4; ++k) {
      wcol[8 * i + k] = static_cast<uint16_t>(128 - wx);
      wcol[8 * i + 4 + k] = wx;
    }
  }
  if (!same_columns) {
    scratch.groups_ready =
        wide && raster::make_across_groups(col, wcol, n, image_width, group_source, group_weight);
  }
  // Filtered rows across, two kept: consecutive destination rows often share source rows.
  uint16_t* rows[2] = {grow(scratch.row_a, n * 4), grow(scratch.row_b, n * 4)};
  int32_t row_of[2] = {-1, -1};
  auto filter_row = [&](int32_t r, uint16_t* into) {
    const uint8_t* src = image.data() + static_cast<size_t>(r) * image_stride;
    size_t done = 0;
#if VESPERINE_RASTER_AVX2
    if (scratch.groups_ready) {
      done = raster::filter_across_groups_avx2(src, group_source, group_weight, n, into);
    }
#endif
    raster::filter_across(src, col + done, wcol + 8 * done, n - done, into + 4 * done, wide);
  };
  // Returns row r filtered, reusing a cached row; never evicts the row `keep` points at.
  auto filtered = [&](int32_t r, const uint16_t* keep) -> const uint16_t* {
    if (row_of[0] == r) return rows[0];
    if (row_of[1] == r) return rows[1];
    int slot = row_of[0] < row_of[1] ? 0 : 1;  // the lower (older) row
    if (rows[slot] == keep) slot = 1 - slot;
    filter_row(r, rows[slot]);
    row_of[slot] = r;
    return rows[slot];
  };
  const float max_fy = static_cast<float>(image_height - 2);
  for (int32_t j = s.y0; j < s.y1; ++j) {
    const float cy = static_cast<float>(j) + 0.5f;
    const float fy = static_cast<float>(clamp_finite((cy - y) * sy - 0.5f, 0.0, max_fy));
    const int32_t r0 = static_cast<int32_t>(fy);
    const uint32_t wy = static_cast<uint32_t>((fy - static_cast<float>(r0)) * 256.0f);
    const uint16_t* h0 = filtered(r0, nullptr);
    const uint16_t* h1 = wy != 0 ? filtered(r0 + 1, h0) : h0;
    put_combined(j, s.x0, h0, h1, wy, n);
  }
}

bool drawable(std::span<const uint8_t> image, int32_t image_width, int32_t image_height, float w,
              float h) {
  if (image_width < 2 || image_height < 2) return false;
  if (!(w >= 1.0f) || !(h >= 1.0f)) return false;
  const uint64_t need = static_cast<uint64_t>(image_width) * static_cast<uint64_t>(image_height) * 4;
  return image.size() >= need;
}

}  // namespace

void draw_image_scaled(FrameBuffer& frame, std::span<const uint8_t> image, int32_t image_width,
                       int32_t image_height, float x, float y, float w, float h, float opacity) {
  if (!drawable(image, image_width, image_height, w, h)) return;
  const uint32_t a = alpha_weight(opacity);
  if (a == 0) return;
  ScaleScratch& scratch = frame.scratch_;
  const auto put = [&](int32_t j, int32_t x0, const uint8_t* pixels, size_t n) {
    raster::put_row(frame.row(j) + static_cast<size_t>(x0) * 4, pixels, n, a);
  };
  const auto put_combined = [&](int32_t j, int32_t x0, const uint16_t* h0, const uint16_t* h1,
                                uint32_t wy, size_t n) {
    uint8_t* out = grow(scratch.out_row, n * 4);
#if VESPERINE_RASTER_AVX2
    raster::combine_down(h0, h1, wy, n, out, raster::cpu_has_avx2());
#else
    raster::combine_down(h0, h1, wy, n, out);
#endif
    put(j, x0, out, n);
  };
  scaled_rows(frame, scratch, image, image_width, image_height, x, y, w, h, 0, frame.height(),
              put, put_combined);
}

namespace raster {

void stretched_shaded_rows(FrameBuffer& frame, ScaleScratch& scratch, const StageLayer& layer,
                           int32_t y0, int32_t y1) {
  if (!drawable(layer.image, layer.image_width, layer.image_height, layer.w, layer.h)) return;
  const uint32_t a = alpha_weight(layer.opacity);
  if (a == 0) return;
  const RowShade row_shade(frame, layer.shade, a);
  const auto put = [&](int32_t j, int32_t x0, const uint8_t* pixels, size_t n) {
    row_shade.store(frame.row(j) + static_cast<size_t>(x0) * 4, pixels, j, x0, n);
  };
  const auto put_combined = [&](int32_t j, int32_t x0, const uint16_t* h0, const uint16_t* h1,
                                uint32_t wy, size_t n) {
    row_shade.store_combined(frame.row(j) + static_cast<size_t>(x0) * 4, h0, h1, wy, j, x0, n);
  };
  scaled_rows(frame, scratch, layer.image, layer.image_width, layer.image_height, layer.x,
              layer.y, layer.w, layer.h, y0, y1, put, put_combined);
}

}  // namespace raster

void draw_image_scaled_shaded(FrameBuffer& frame, std::span<const uint8_t> image,
                              int32_t image_width, int32_t image_height, float x, float y, float w,
                              float h, float opacity, const StoreShade& shade, BandPool* bands) {
  if (!drawable(image, image_width, image_height, w, h) || alpha_weight(opacity) == 0) return;
  const StageLayer layer{image, image_width, image_height, true, x, y, w, h, opacity, shade};
  if (bands && frame.height() >= BandPool::kMinHeight) {
    bands->run(frame.rows_begin(), frame.rows_end(), [&](int b, int32_t y0, int32_t y1) {
      raster::stretched_shaded_rows(frame, bands->scratch(b), layer, y0, y1);
    });
  } else {
    raster::stretched_shaded_rows(frame, frame.scratch_, layer, 0, frame.height());
  }
}

}  // namespace vesperine
