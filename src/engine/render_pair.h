// One render of both outputs into buffers of a frame pool, published read-only: what the
// compositor loop does every tick, and what the benchmarks and tests repeat to draw as it does.
#pragma once

#include <cstdint>

#include "engine/frame_pool.h"
#include "engine/output_renderer.h"

namespace vesperine {

struct PublishedPair {
  SharedFrame screen;
  SharedFrame stream;  // the screen's very frame when the two pictures are the same
  PlateRows screen_rows;
  PlateRows stream_rows;
};

// Begins a render of `renderer`, draws output 0 and output 1 of `live` at `t` into two buffers
// taken from `pool` and publishes them. A stream picture that is the screen's byte for byte is
// not drawn twice: its buffer goes back to the pool and both outputs share the one frame.
PublishedPair render_and_publish(OutputRenderer& renderer, FramePool& pool, uint32_t width,
                                 uint32_t height, const LiveState& live, double t,
                                 RenderSources& sources);

}  // namespace vesperine
