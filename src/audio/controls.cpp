/*
 * Writes the mixer controls as one line of text, in which equal settings give equal text, so that
 * two copies can be compared as strings.
 */
#include <string>

#include "audio/audio.h"
#include "util/numeric.h"

namespace vesperine {
namespace {

// Shortest round-trip text, always with a decimal point for whole numbers ("1.0", "0.7").
std::string float_text(float value) {
  std::string text = format_float(value);
  // Whole numbers get a suffix, so "1" becomes "1.0"; a point or an exponent leaves the text
  // alone, and the letter n does the same for "nan" and "inf".
  if (text.find_first_of(".eEnN") == std::string::npos) text += ".0";
  return text;
}

const char* bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace

// A field added to Controls needs its own entry here, or a change to it would not show in the
// comparison.
std::string Controls::debug_text() const {
  std::string text = "Controls { ";
  text += "mic_on: " + std::string(bool_text(mic_on));
  text += ", mic_gain: " + float_text(mic_gain);
  text += ", music_gain: " + float_text(music_gain);
  text += ", media_gain: " + float_text(media_gain);
  text += ", master: " + float_text(master);
  text += ", monitor_on: " + std::string(bool_text(monitor_on));
  text += ", break_mute_mic: " + std::string(bool_text(break_mute_mic));
  text += ", music_stream: " + std::string(bool_text(music_stream));
  text += ", media_stream: " + std::string(bool_text(media_stream));
  text += ", music_room: " + std::string(bool_text(music_room));
  text += ", media_room: " + std::string(bool_text(media_room));
  text += ", room_gain: " + float_text(room_gain);
  text += " }";
  return text;
}

}  // namespace vesperine
