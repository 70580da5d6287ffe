// The on-air graphics: title card, lower third, ticker, captions, logo and live badge.
#include "engine/layers.h"

namespace vesperine {

void draw_title_card(Canvas&, FrameBuffer&, const TitleCard&, int, double) {}
void draw_lower_third(Canvas&, FrameBuffer&, const LowerThird&, int, double) {}
void draw_ticker(Canvas&, FrameBuffer&, const Ticker&, int, double) {}
void draw_captions(Canvas&, FrameBuffer&, const Caption&, int, double) {}
void draw_logo(Canvas&, FrameBuffer&, const LogoBug&, bool, int, double, RenderSources&) {}

std::optional<TextBlock> layout_captions(Canvas&, const Caption&, float, float) {
  return std::nullopt;
}

}  // namespace vesperine
