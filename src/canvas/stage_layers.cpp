// A stage's pictures drawn over one another a few rows at a time, so that the rows the first
// picture writes are still in the cache when the next one blends over them.
#include <algorithm>
#include <cstring>

#include "canvas/band_pool.h"
#include "canvas/frame_buffer.h"
#include "canvas/raster_rows.h"
#include "canvas/stage_rows.h"

namespace vesperine {
namespace {

// Rows drawn through every layer before the next ones: about 128 KiB of frame, which stays in a
// core's own cache while the source rows stream past.
int32_t chunk_rows(const FrameBuffer& frame) {
  constexpr size_t kChunkBytes = 128 * 1024;
  return static_cast<int32_t>(std::max<size_t>(4, kChunkBytes / std::max<size_t>(frame.stride(), 1)));
}

// The copy is only read again by another render, long after: it is written past the cache
// (which also spares reading its old bytes in first).
void copy_rows(const FrameBuffer& frame, std::span<uint8_t> into, int32_t y0, int32_t y1) {
  if (into.empty() || y0 >= y1) return;
  const size_t at = static_cast<size_t>(y0) * frame.stride();
  const size_t bytes = static_cast<size_t>(y1 - y0) * frame.stride();
  uint8_t* dst = into.data() + at;
  const uint8_t* src = frame.row(y0);
#if VESPERINE_RASTER_SSE2
  if (reinterpret_cast<uintptr_t>(dst) % 16 == 0) {
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
      for (size_t k = 0; k < 64; k += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + k)));
      }
    }
    std::memcpy(dst + i, src + i, bytes - i);
    return;
  }
#endif
  std::memcpy(dst, src, bytes);
}

}  // namespace

void draw_stage_layers(FrameBuffer& frame, std::span<const StageLayer> layers, BandPool* bands,
                       std::span<uint8_t> copy_into) {
  if (!frame.has_pixels()) return;
  if (copy_into.size() != frame.stride() * static_cast<size_t>(frame.height())) copy_into = {};
  const int32_t begin = frame.rows_begin();
  const int32_t end = frame.rows_end();
  if (!bands || frame.height() < BandPool::kMinHeight) {
    // One thread: each layer whole, as drawn on its own.
    for (const StageLayer& layer : layers) {
      if (layer.stretched) {
        draw_image_scaled_shaded(frame, layer.image, layer.image_width, layer.image_height,
                                 layer.x, layer.y, layer.w, layer.h, layer.opacity, layer.shade);
      } else {
        blit_image_shaded(frame, layer.image, layer.image_width, layer.image_height,
                          round_coord(layer.x), round_coord(layer.y), layer.opacity, layer.shade);
      }
    }
    copy_rows(frame, copy_into, begin, end);
    return;
  }
  const int32_t chunk = chunk_rows(frame);
  bands->run(begin, end, [&](int b, int32_t y0, int32_t y1) {
    for (int32_t c0 = y0; c0 < y1; c0 += chunk) {
      const int32_t c1 = std::min(c0 + chunk, y1);
      // Each stretched layer keeps scratch of its own, so its column tables survive the chunks.
      int stretched = 0;
      for (const StageLayer& layer : layers) {
        if (layer.stretched) {
          const int slot = std::min(stretched++, BandPool::kLayers - 1);
          raster::stretched_shaded_rows(frame, bands->scratch(b, slot), layer, c0, c1);
        } else {
          raster::blit_shaded_rows(frame, layer, c0, c1);
        }
      }
      copy_rows(frame, copy_into, c0, c1);
    }
#if VESPERINE_RASTER_SSE2
    // Streamed stores are seen by other threads only after a fence.
    if (!copy_into.empty()) _mm_sfence();
#endif
  });
}

}  // namespace vesperine
