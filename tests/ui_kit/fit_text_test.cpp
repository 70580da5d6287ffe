// Shortening and wrapping text to a width, measured here one unit per character.
#include "ui_kit/fit_text.h"

#include <gtest/gtest.h>

namespace vesperine::ui {
namespace {

// Skips UTF-8 continuation bytes (10xxxxxx), so Ü and the ellipsis each count as one.
float characters(std::string_view text) {
  float count = 0;
  for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The ellipsis counts towards the width. "Not live ·…" would fit in 11, yet the dot is dropped; a
// colon stays. Below the ellipsis's own width the result is empty.
TEST(FitText, ShortensAfterTheLastWholeWord) {
  struct Case {
    const char* text;
    float width;
    const char* expected;
  } cases[] = {
      {"Open in a window", 16, "Open in a window"},
      {"Open in a window", 15, "Open in a…"},
      {"Open in a window", 5, "Open…"},
      {"Open in a window", 4, "Ope…"},  // not even the first word fits: whole characters
      {"Not live · Open in a window", 11, "Not live…"},  // never ends on a joining mark
      {"Listening: Sound Desk", 14, "Listening:…"},
      {"Überschrift für Sonntag", 6, "Übers…"},
      {"Amen", 1, "…"},
      {"Amen", 0.5f, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shorten_to_width(c.text, c.width, characters), c.expected)
        << c.text << " in " << c.width;
  }
}

// The last allowed line must also hold the ellipsis when text is left over: "aaaa bbbb" fits in 9,
// but with the mark it needs 10, so bbbb goes. Four lines for a four-line text need no mark. A
// word wider than the line is cut by characters, 20 into 8, 8 and 4, and an empty line in the text
// is kept.
TEST(FitText, WrapsIntoWholeLinesAndMarksWhatIsLeftOut) {
  struct Case {
    const char* text;
    float width;
    size_t max_lines;
    std::vector<std::string> expected;
  } cases[] = {
      {"Amazing grace how sweet the sound", 12, 9, {"Amazing", "grace how", "sweet the", "sound"}},
      {"Amazing grace how sweet the sound", 12, 4, {"Amazing", "grace how", "sweet the", "sound"}},
      {"Amazing grace how sweet the sound", 12, 2, {"Amazing", "grace how…"}},
      {"aaaa bbbb cccc", 9, 1, {"aaaa…"}},
      {"Line one\nLine two", 20, 9, {"Line one", "Line two"}},
      {"Verse\r\n\r\nChorus", 20, 9, {"Verse", "", "Chorus"}},
      {"Supercalifragilistic", 8, 9, {"Supercal", "ifragili", "stic"}},
      {"Psalm 23", 20, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrap_to_lines(c.text, c.width, c.max_lines, characters), c.expected)
        << c.text << " in " << c.width << " x " << c.max_lines;
  }
}

}  // namespace
}  // namespace vesperine::ui
