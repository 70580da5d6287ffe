/*
 * Renders output 0 and then output 1, in that order because the second call can reuse what the
 * first left in the renderer.
 */
#include "engine/render_pair.h"

#include <utility>

namespace vesperine {

PublishedPair render_and_publish(OutputRenderer& renderer, FramePool& pool, uint32_t width,
                                 uint32_t height, const LiveState& live, double t,
                                 RenderSources& sources) {
  // Widening width to size_t first keeps the product from wrapping in 32 bits.
  const size_t bytes = size_t{width} * height * 4;
  // Recycled buffers: the renderer overwrites what it does not know them to hold.
  PooledBytes screen = pool.take(bytes);
  PooledBytes stream = pool.take(bytes);
  renderer.begin_render();
  renderer.render_output(screen.bytes, screen.id, width, height, live, 0, t, sources);
  PublishedPair out;
  // Read before output 1 is drawn, since that render replaces the renderer's rows with its own.
  out.screen_rows = renderer.plate_rows();
  const bool stream_drawn =
      renderer.render_output(stream.bytes, stream.id, width, height, live, 1, t, sources);
  out.stream_rows = stream_drawn ? renderer.plate_rows() : out.screen_rows;
  out.screen = pool.publish(std::move(screen));
  if (stream_drawn) {
    out.stream = pool.publish(std::move(stream));
  } else {
    pool.give_back(std::move(stream));
    out.stream = out.screen;
  }
  return out;
}

}  // namespace vesperine
