// Verse-per-line files: line parsing, book codes and the short codes made from file names.
#include <gtest/gtest.h>

#include "bible/books.h"
#include "bible/vpl.h"

namespace vesperine {
namespace {

// 100 good Genesis lines ahead of the line under test, so the file counts as a Bible.
std::optional<Verse> parse_one(const std::string& line) {
  // Returns the verse read from the line, or nullopt if the line was skipped.
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "GEN 50:" + std::to_string(i) + " filler\n";
  text += line;
  const auto bible = parse_vpl_bible("T", "t", text);
  if (!bible) return std::nullopt;
  // Exactly 100 verses means only the filler got through.
  if (bible->verses().size() == 100) return std::nullopt;
  // The verse is found by its text, so a line under test must not have the text "filler".
  for (const Verse& v : bible->verses()) {
    if (v.text != "filler") return v;
  }
  return std::nullopt;
}

TEST(VplLine, ParsesOrSkips) {
  struct Case {
    std::string line;
    std::optional<Verse> verse;
  };
  // Codes match in either letter case, and both JHN and JOH give book 42. In the text, the
  // paragraph mark and square brackets go, runs of white space (no-break spaces included) shrink
  // to one space, and the ends are trimmed. A line with nothing left after that is skipped, as "[
  // ]" shows.
  const Case cases[] = {
      {"JHN 3:16 \u00B6 Some text [with] marks", Verse{42, 3, 16, "Some text with marks"}},
      {"GEN 1:1 In the beginning", Verse{0, 1, 1, "In the beginning"}},
      {"Gen 1:1 a", Verse{0, 1, 1, "a"}},
      {"gen 1:1 a", Verse{0, 1, 1, "a"}},
      {"JOH 3:16 a", Verse{42, 3, 16, "a"}},
      {"SNG 2:1 a", Verse{21, 2, 1, "a"}},
      {"SOL 2:1 a", Verse{21, 2, 1, "a"}},
      {"REV 22:21 a", Verse{65, 22, 21, "a"}},
      {"GEN +1:+2 text", Verse{0, 1, 2, "text"}},
      {"GEN 1:2 a\t\tb", Verse{0, 1, 2, "a b"}},
      {"GEN 1:2   spaced\u00A0 out  ", Verse{0, 1, 2, "spaced out"}},
      {"\uFEFF\uFEFFGEN 1:3 after marks", Verse{0, 1, 3, "after marks"}},
      {"GEN 65535:65535 top", Verse{0, 65535, 65535, "top"}},
      {"PS 23:1 no such code", std::nullopt},
      {"GEN 1:1", std::nullopt},
      {"GEN 1:1 ", std::nullopt},
      {"GEN 1:1 \u00B6", std::nullopt},
      {"GEN 1:1 [ ]", std::nullopt},
      {"GEN  1:1 two spaces", std::nullopt},
      {"GEN 1.1 text", std::nullopt},
      {"GEN 65536:1 text", std::nullopt},
      {"GEN 1:-1 text", std::nullopt},
      {"GEN1:1 text", std::nullopt},
      {"Title line", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_one(c.line), c.verse);
  }
}

TEST(VplFile, NeedsAHundredVersesAndKeepsFileOrder) {
  std::string text;
  // One verse short of the hundred, so the file is refused until the line below is added.
  for (int i = 1; i <= 99; ++i) text += "EXO 1:" + std::to_string(i) + " v\r\n";
  EXPECT_FALSE(parse_vpl_bible("A", "a", text));
  text += "GEN 1:1 first book last";
  const auto bible = parse_vpl_bible("A", "name", text);
  ASSERT_TRUE(bible);
  EXPECT_EQ(bible->abbr(), "A");
  EXPECT_EQ(bible->name(), "name");
  ASSERT_EQ(bible->verses().size(), 100u);
  // Exodus (1) stays ahead of Genesis (0): verses are not sorted by book.
  EXPECT_EQ(bible->verses().front().book, 1);
  EXPECT_EQ(bible->verses().back().book, 0);
  EXPECT_EQ(bible->verses()[0].text, "v");  // carriage return dropped
}

TEST(VplCodes, TablesMatchTheBookTable) {
  size_t differ = 0;
  for (size_t b = 0; b < kBookCount; ++b) {
    EXPECT_EQ(VPL_BOOK_CODES[b].size(), 3u);
    EXPECT_EQ(USFM_BOOK_CODES[b].size(), 3u);
    if (VPL_BOOK_CODES[b] != USFM_BOOK_CODES[b]) ++differ;
  }
  // Pins both tables at once: a changed code in either one is likely to shift this count.
  EXPECT_EQ(differ, 11u);
  EXPECT_EQ(VPL_BOOK_CODES[42], "JOH");
  EXPECT_EQ(USFM_BOOK_CODES[42], "JHN");
}

TEST(VplAbbrev, FromStem) {
  // Leading "eng-" and trailing "_vpl" are removed, even when repeated, while other language
  // prefixes stay. What remains is reduced to letters and numbers, upper-cased and cut to eight
  // characters: "spa-rvr1909" gives SPARVR1909, then SPARVR19. The limit counts characters, not
  // bytes, so PSALTERⅫ fits. If nothing remains, the result is BIBLE.
  const std::pair<std::string, std::string> cases[] = {
      {"eng-web_vpl", "WEB"},
      {"eng-kjv2006_vpl", "KJV2006"},
      {"spa-rvr1909_vpl", "SPARVR19"},
      {"my bible", "MYBIBLE"},
      {"eng-", "BIBLE"},
      {"___", "BIBLE"},
      {"", "BIBLE"},
      {"eng-eng-x_vpl_vpl", "X"},
      {"straße", "STRASSE"},
      {"ÉgliseΩ", "ÉGLISEΩ"},
      // Letters and numbers in the Unicode sense: every numeric category, the Alphabetic
      // property (Roman numeral letters, Devanagari vowel signs).
      {"v½", "V½"},
      {"psalter Ⅻ", "PSALTERⅫ"},
      {"hin-भारत", "HINभारत"},
  };
  for (const auto& [stem, abbr] : cases) {
    EXPECT_EQ(bible_abbrev_from_stem(stem), abbr) << stem;
  }
  // This step alone filters and cuts to eight but leaves the letter case as it is.
  EXPECT_EQ(translation_code_chars("a-b c!d1234567890"), "abcd1234");
}

TEST(VplAbbrev, UniqueAmongLoaded) {
  std::vector<Bible> bibles;
  bibles.emplace_back("WEB", "x", std::vector<Verse>{});
  EXPECT_EQ(unique_bible_abbrev("KJV", bibles), "KJV");
  EXPECT_EQ(unique_bible_abbrev("WEB", bibles), "WEB2");
  // The comparison is case-sensitive, so "web" is free although "WEB" is taken.
  EXPECT_EQ(unique_bible_abbrev("web", bibles), "web");
  bibles.emplace_back("WEB2", "y", std::vector<Verse>{});
  // Numbering starts at 2 and moves on past codes already in use.
  EXPECT_EQ(unique_bible_abbrev("WEB", bibles), "WEB3");
}

}  // namespace
}  // namespace vesperine
