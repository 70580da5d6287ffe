// Debug texts reuse the settings-file writers in compact form: they print every field in
// declaration order with numbers in their shortest exact form.
#include "model/debug_text.h"

#include "model/codec.h"

namespace vesperine {
namespace {

// T is deduced from both the value and the writer, so pairing a record with another type's writer
// does not compile. The type name is plain text that nothing checks. It goes directly in front of
// the writer's output, with no separator, so records of different types give different texts even
// when their fields match.
template <class T>
std::string compact(std::string_view type_name, const T& value,
                    void (*write)(JsonWriter&, const T&)) {
  JsonWriter writer(false);
  write(writer, value);
  std::string text(type_name);
  text += writer.text();
  return text;
}

}  // namespace

// Each overload only pairs a type name with its writer; the work is in compact. A field shows up
// in the text only if its writer in the codec writes it, so a new field must be added there before
// an edit to it changes the debug text.
std::string debug_text(const Showable& v) { return compact("Showable", v, codec::write_showable); }
std::string debug_text(const Where& v) { return compact("Where", v, codec::write_where); }
std::string debug_text(const LowerThird& v) {
  return compact("LowerThird", v, codec::write_lower_third);
}
std::string debug_text(const TitleCard& v) {
  return compact("TitleCard", v, codec::write_title_card);
}
std::string debug_text(const Caption& v) { return compact("Caption", v, codec::write_caption); }
std::string debug_text(const Ticker& v) { return compact("Ticker", v, codec::write_ticker); }
std::string debug_text(const LogoBug& v) { return compact("LogoBug", v, codec::write_logo); }
std::string debug_text(const BreakScene& v) {
  return compact("BreakScene", v, codec::write_break);
}
std::string debug_text(const AdItem& v) { return compact("AdItem", v, codec::write_ad); }
std::string debug_text(const Look& v) { return compact("Look", v, codec::write_look); }
std::string debug_text(const Slide& v) { return compact("Slide", v, codec::write_slide); }
std::string debug_text(const Background& v) {
  return compact("Background", v, codec::write_background);
}
std::string debug_text(const OutputLive& v) {
  return compact("OutputLive", v, codec::write_output);
}
std::string debug_text(const CamAdjust& v) {
  return compact("CamAdjust", v, codec::write_cam_adjust);
}
std::string debug_text(const LiveState& v) {
  return compact("LiveState", v, codec::write_live_state);
}

}  // namespace vesperine
