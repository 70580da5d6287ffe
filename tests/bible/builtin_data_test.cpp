// The two built-in Bibles as the program ships them: counts, coverage, clean text, samples.
#include <gtest/gtest.h>


#include "bible/bible.h"
#include "util/text.h"

namespace vesperine {
namespace {

// Checks the Bibles that load_bibles returns when it is given no folder. Loading happens once for
// the suite and the tests read the shared list through bibles_, so none of them may change it.
// Index 0 is the World English Bible and index 1 the King James Version, an order the first test
// pins and the others build on. Books are numbered from 0, so John is 42, while chapters and
// verses count from 1. The glued-word detector has a test of its own, because the clean-text test
// only means something if the detector really finds faults.
class BuiltinBibles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bibles_ = new std::vector<Bible>(load_bibles(std::nullopt)); }
  static void TearDownTestSuite() {
    delete bibles_;
    bibles_ = nullptr;
  }
  static std::vector<Bible>* bibles_;
};
// A static member that is not inline needs this one definition outside the class; it stays null
// until SetUpTestSuite fills it.
std::vector<Bible>* BuiltinBibles::bibles_ = nullptr;

std::string verse_text(const Bible& bible, uint8_t book, uint16_t chapter, uint16_t verse) {
  for (const Verse& v : chapter_verses(bible, book, chapter)) {
    if (v.verse == verse) return v.text;
  }
  // The clean-text test allows no angle brackets in a verse, so this can't be mistaken for real
  // text, and a lost verse shows up as a readable mismatch.
  return "<missing>";
}

TEST_F(BuiltinBibles, WebThenKjvWithExactCounts) {
  ASSERT_EQ(bibles_->size(), 2u);
  EXPECT_EQ((*bibles_)[0].abbr(), "WEB");
  EXPECT_EQ((*bibles_)[0].name(), "World English Bible");
  EXPECT_EQ((*bibles_)[0].verses().size(), 31098u);
  EXPECT_EQ((*bibles_)[1].abbr(), "KJV");
  EXPECT_EQ((*bibles_)[1].name(), "King James Version");
  EXPECT_EQ((*bibles_)[1].verses().size(), 31102u);
}

TEST_F(BuiltinBibles, CoverageAndChapters) {
  for (const Bible& bible : *bibles_) {
    SCOPED_TRACE(bible.abbr());
    for (size_t book = 0; book < kBookCount; ++book) {
      EXPECT_GT(bible.chapter_counts()[book], 0) << book_name(book);
    }
    EXPECT_EQ(bible.chapter_counts()[18], 150);  // Psalms
    EXPECT_EQ(bible.chapter_counts()[65], 22);   // Revelation
    EXPECT_EQ(bible.chapter_counts()[64], 1);    // Jude
    // Jude has one chapter; asking for a second gives an empty result, not an error.
    EXPECT_TRUE(chapter_verses(bible, 64, 2).empty());

    const auto john3 = chapter_verses(bible, 42, 3);
    ASSERT_EQ(john3.size(), 36u);
    // Verse i + 1 at index i, up to 36 at index 35, rules out gaps, repeats and verses from
    // neighbouring chapters.
    for (size_t i = 0; i < john3.size(); ++i) {
      EXPECT_EQ(john3[i].book, 42);
      EXPECT_EQ(john3[i].chapter, 3);
      EXPECT_EQ(john3[i].verse, i + 1);
    }
    ASSERT_EQ(bible.lower_starts().size(), bible.verses().size() + 1);
    for (size_t i = 0; i < bible.verses().size(); ++i) {
      ASSERT_EQ(bible.lower_text(i), to_lower(bible.verses()[i].text)) << i;
    }
  }
}

// Where words run together (a footnote removed without its space, a lost space after
// punctuation) or a space stands before punctuation; npos when the text is clean.
size_t glued_at(std::string_view t) {
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto punct = [](char c) { return std::string_view(",;:!?").find(c) != std::string_view::npos; };
  // Looks at neighbouring pairs and returns the index of the first of the two: 12, the "n", for
  // "his only bornSon". Adding 1 to i instead of subtracting 1 from the size keeps an empty text
  // from wrapping around.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    const char a = t[i], b = t[i + 1];
    if (lower(a) && upper(b)) return i;
    if (punct(a) && (lower(b) || upper(b))) return i;
    if (a == ' ' && (punct(b) || b == '.')) return i;
    // A full stop counts only after two lower-case letters, so "Dorcas.This" is caught and
    // initials such as "A.D." are not. The test for i >= 2 also keeps t[i - 2] inside the text.
    if (a == '.' && (lower(b) || upper(b)) && i >= 2 && lower(t[i - 1]) && lower(t[i - 2])) return i;
  }
  return std::string_view::npos;
}

TEST(GluedText, DetectorCatchesKnownExportFaults) {
  for (std::string_view bad : {"his only bornSon", "Behold,I", "Dorcas.This", "coins ?"}) {
    EXPECT_NE(glued_at(bad), std::string_view::npos) << bad;
  }
  EXPECT_EQ(glued_at("Yahweh is my shepherd; I shall lack nothing."), std::string_view::npos);
}

TEST_F(BuiltinBibles, CanonicalOrderAndCleanText) {
  // Markup remnants, footnote glue, pilcrows and run-together sentences all show up here.
  for (const Bible& bible : *bibles_) {
    SCOPED_TRACE(bible.abbr());
    const auto& verses = bible.verses();
    for (size_t i = 0; i < verses.size(); ++i) {
      const Verse& v = verses[i];
      SCOPED_TRACE(std::string(book_name(v.book)) + " " + std::to_string(v.chapter) + ":" +
                   std::to_string(v.verse));
      if (i > 0) {
        const Verse& p = verses[i - 1];
        // Strictly smaller by book, then chapter, then verse, so a repeated verse fails just as a
        // misplaced one does.
        ASSERT_LT(std::tie(p.book, p.chapter, p.verse), std::tie(v.book, v.chapter, v.verse));
      }
      // These checks are fatal, so a fault that runs through a whole Bible is reported once, at
      // its first verse, and not thousands of times.
      ASSERT_FALSE(v.text.empty());
      ASSERT_LE(v.text.size(), 1000u);
      ASSERT_EQ(v.text.find_first_of("<>{}\\&\t\r\n"), std::string::npos) << v.text;
      ASSERT_EQ(v.text.find("\u00B6"), std::string::npos) << v.text;
      ASSERT_EQ(v.text.find("  "), std::string::npos) << v.text;
      ASSERT_EQ(glued_at(v.text), std::string_view::npos) << v.text;
    }
  }
}

TEST_F(BuiltinBibles, SampleVerses) {
  const Bible& web = (*bibles_)[0];
  const Bible& kjv = (*bibles_)[1];
  struct Case {
    const Bible* bible;
    uint8_t book;
    uint16_t chapter, verse;
    std::string text;
  };
  const Case cases[] = {
      {&web, 0, 1, 1, "In the beginning, God created the heavens and the earth."},
      {&web, 42, 3, 16,
       "For God so loved the world, that he gave his only born Son, that whoever believes in him "
       "should not perish, but have eternal life."},
      {&web, 18, 23, 1, "Yahweh is my shepherd; I shall lack nothing."},
      {&web, 44, 14, 26, "to the only wise God, through Jesus Christ, to whom be the glory forever! Amen."},
      {&web, 65, 22, 21, "The grace of the Lord Jesus Christ be with all the saints. Amen."},
      {&kjv, 0, 1, 1, "In the beginning God created the heaven and the earth."},
      {&kjv, 42, 3, 16,
       "For God so loved the world, that he gave his only begotten Son, that whosoever believeth "
       "in him should not perish, but have everlasting life."},
      {&kjv, 18, 23, 1, "The LORD is my shepherd; I shall not want."},
      {&kjv, 65, 22, 21, "The grace of our Lord Jesus Christ be with you all. Amen."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verse_text(*c.bible, c.book, c.chapter, c.verse), c.text);
  }
}

TEST_F(BuiltinBibles, WebKeepsTypographicQuotes) {
  const Bible& web = (*bibles_)[0];
  size_t typographic = 0;
  for (const Verse& v : web.verses()) {
    EXPECT_EQ(v.text.find_first_of("\"'"), std::string::npos) << v.text;
    for (std::string_view q : {"\u201C", "\u201D", "\u2019"}) {
      // Each kind of mark counts once per verse, so one verse can add up to three and the total is
      // not a number of verses.
      if (v.text.find(q) != std::string::npos) ++typographic;
    }
  }
  EXPECT_GT(typographic, 10000u);
  EXPECT_EQ(verse_text(web, 42, 3, 3).find("Jesus answered him, \u201CMost certainly"), 0u);
}

}  // namespace
}  // namespace vesperine
