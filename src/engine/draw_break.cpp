// The break scene: rotating ads with the band and countdown, or the full slate.
#include "engine/layers.h"

namespace vesperine {

float draw_break(Canvas&, FrameBuffer&, const BreakScene&, double, RenderSources&) {
  return 0.0f;
}

}  // namespace vesperine
