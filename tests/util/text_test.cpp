/*
 * Checks UTF-8 decoding, conversion to code points and back, and case mapping, character classes
 * and trimming beyond ASCII.
 */
#include "util/text.h"

#include <gtest/gtest.h>

namespace vesperine {
namespace {

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidPart) {
  // Some literals are split, as in "a\xFF" "b", because a hex escape takes in every hex digit
  // after it and would swallow the b.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                       // truncated 3-byte sequence: one U+FFFD
      {"\xE2\x41", "\xEF\xBF\xBD" "A"},                   // bad continuation keeps the next byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: not valid UTF-8
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong
      {"\xF0\x9F\x8E\xA5", "\xF0\x9F\x8E\xA5"},           // 🎥 stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.in)));
    // No input holds U+FFFD itself, so lossy decoding leaves a string unchanged exactly when it
    // was valid.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(Utf8, CodePointsRoundTrip) {
  // One character of each encoded length: 1 + 2 + 3 + 4 = 10 bytes, but 4 code points.
  const std::string text = "A\xC3\xA9\xE2\x80\x9C\xF0\x9F\x8E\xA5";
  const std::u32string cps = utf8_to_u32(text);
  EXPECT_EQ(cps, (std::u32string{U'A', U'\u00E9', U'\u201C', U'\U0001F3A5'}));
  EXPECT_EQ(u32_to_utf8(cps), text);
  EXPECT_EQ(utf8_length(text), 4u);
}

TEST(UnicodeText, FullCaseMappingAndProperties) {
  // The sharp s has no single capital in full case mapping and becomes SS, so 6 letters turn into
  // 7.
  EXPECT_EQ(to_upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(to_upper("amazing grace"), "AMAZING GRACE");
  EXPECT_EQ(to_lower("\xC3\x89GLISE"), "\xC3\xA9glise");
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u2003'));
  EXPECT_FALSE(is_white_space(U'x'));
  EXPECT_TRUE(is_letter(U'\u00E9'));
  EXPECT_TRUE(is_digit(U'7'));
  // The leading no-break space is two bytes, C2 A0, so trimming has to go by code points, not
  // bytes.
  EXPECT_EQ(trim("\xC2\xA0 hi there \n"), "hi there");
  EXPECT_EQ(trim("   "), "");
}

}  // namespace
}  // namespace vesperine
