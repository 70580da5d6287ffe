// Debug text of a record: the type name and every field in declaration order, numbers in their
// shortest exact form. Two values have equal debug texts exactly when every field is the same,
// so a panel can tell whether the user edited its working copy by comparing the texts taken
// before and after drawing its widgets. The text is never shown, stored or parsed.
#pragma once

#include <string>

#include "model/graphics.h"
#include "model/live_state.h"

namespace vesperine {

std::string debug_text(const Showable& value);
std::string debug_text(const Where& value);
std::string debug_text(const LowerThird& value);
std::string debug_text(const TitleCard& value);
std::string debug_text(const Caption& value);
std::string debug_text(const Ticker& value);
std::string debug_text(const LogoBug& value);
std::string debug_text(const BreakScene& value);
std::string debug_text(const AdItem& value);
std::string debug_text(const Look& value);
std::string debug_text(const Slide& value);
std::string debug_text(const Background& value);
std::string debug_text(const OutputLive& value);
std::string debug_text(const CamAdjust& value);
std::string debug_text(const LiveState& value);

}  // namespace vesperine
