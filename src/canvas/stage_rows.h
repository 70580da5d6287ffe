// Rows of one stage layer, drawn by the calling thread: what the whole-frame calls draw on those
// rows. Internal to src/canvas.
#pragma once

#include <cstdint>

#include "canvas/frame_buffer.h"

namespace vesperine::raster {

// blit_image_shaded's rows within [y0, y1), for the layer at (round x, round y).
void blit_shaded_rows(FrameBuffer& frame, const StageLayer& layer, int32_t y0, int32_t y1);

// draw_image_scaled_shaded's rows within [y0, y1), with `scratch` of the calling thread.
void stretched_shaded_rows(FrameBuffer& frame, ScaleScratch& scratch, const StageLayer& layer,
                           int32_t y0, int32_t y1);

}  // namespace vesperine::raster
