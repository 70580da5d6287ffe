// What the compositor loop asks of the renderer: draw whole outputs into byte buffers and
// report which picture sources the render used and whether the picture is still moving. The
// Canvas (canvas.h) is the real one; loop tests use a fake.
#pragma once

#include <cstdint>

#include "engine/frame_pool.h"
#include "engine/ports.h"
#include "engine/waiting_texts.h"

namespace vesperine {

struct LiveState;

class OutputRenderer {
 public:
  virtual ~OutputRenderer() = default;

  // A render of both outputs begins: the used sources and the animating flag are cleared.
  virtual void begin_render() = 0;
  // Draws output `index` (0 screen, 1 stream) of `live` at time `t` into `pixels`, which holds
  // width x height x 4 bytes of an older frame; every byte is overwritten. `pixels_id` names
  // the buffer (its FramePool number; 0 for none): a buffer given again under its number holds
  // exactly what this renderer left in it, so it may redraw only what differs. The renderer may
  // swap the vector for another of the same size. Output 1 may answer false instead: it is
  // byte for byte output 0 of the same render, so output 0's frame serves both and `pixels`
  // is left as it was.
  virtual bool render_output(FrameBytes& pixels, uint64_t pixels_id, uint32_t width, uint32_t height,
                             const LiveState& live, int index, double t,
                             RenderSources& sources) = 0;
  // What the frame of the last render_output that answered true is known to hold.
  virtual PlateRows plate_rows() const { return {}; }
  // Every source key drawn since begin_render, with its flags (bit 0: a video with sound).
  virtual const WantedSources& used_sources() const = 0;
  // Whether something drawn since begin_render moves without a change of the live state.
  virtual bool animating() const = 0;
  // What output `index` (0 or 1) left out of the texts along the bottom at its last settled
  // render.
  virtual WaitingTexts waiting_texts(int /*index*/) const { return {}; }
  // Whether drawing `live` at `t` at width x height needs no slow work on the tick. When the
  // renderer's caches bound to the frame size would have to be made first, it starts making
  // them elsewhere and answers false until they are there; the loop keeps drawing at the size
  // it drew last meanwhile.
  virtual bool ready_for_size(uint32_t /*width*/, uint32_t /*height*/, const LiveState& /*live*/, double /*t*/,
                              RenderSources& /*sources*/) {
    return true;
  }
};

}  // namespace vesperine
