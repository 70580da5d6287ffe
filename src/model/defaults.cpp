// Fresh-start values that do not fit in a member initialiser.
#include "model/graphics.h"
#include "model/live_state.h"

namespace vesperine {

std::vector<AdItem> default_ads() {
  return {
      AdItem::text("Youth night this Friday", "7 pm in the main hall. Bring a friend!",
                   Rgb{60, 90, 160}),
      AdItem::text("Give online", "Support the ministry from anywhere, any time.",
                   Rgb{120, 70, 110}),
  };
}

OutputLive default_stream_output() {
  OutputLive out;
  out.look.font = SlideFont::Sans;
  out.look.layout = SlideLayout::LowerThird;
  return out;
}

}  // namespace vesperine
