// A stage's pictures drawn over one another a few rows at a time, so that the rows the first
// picture writes are still in the cache when the next one blends over them.
#include <algorithm>
#include <cstring>

#include "canvas/band_pool.h"
#include "canvas/frame_buffer.h"
#include "canvas/stage_rows.h"

namespace vesperine {
namespace {

// Rows drawn through every layer before the next ones: about 128 KiB of frame, which stays in a
// core's own cache while the source rows stream past.
int32_t chunk_rows(const FrameBuffer& frame) {
  constexpr size_t kChunkBytes = 128 * 1024;
  return static_cast<int32_t>(std::max<size_t>(4, kChunkBytes / std::max<size_t>(frame.stride(), 1)));
}

void copy_rows(const FrameBuffer& frame, std::span<uint8_t> into, int32_t y0, int32_t y1) {
  if (into.empty() || y0 >= y1) return;
  const size_t at = static_cast<size_t>(y0) * frame.stride();
  std::memcpy(into.data() + at, frame.row(y0), static_cast<size_t>(y1 - y0) * frame.stride());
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
  });
}

}  // namespace vesperine
