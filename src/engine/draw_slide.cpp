// Slides of every kind in the output's look and layout.
#include "engine/layers.h"

namespace vesperine {

void draw_slide(Canvas&, FrameBuffer&, const Slide&, const Look&, const Placement&,
                RenderSources&) {}

}  // namespace vesperine
