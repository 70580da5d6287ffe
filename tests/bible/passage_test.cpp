// What a chapter becomes on the slide strip, and the texts that name passages.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "bible/passage.h"
#include "bible/reference.h"

namespace vesperine {
namespace {

// John 3 with 36 verses ("t1" ... "t36") and Jude 1 with 8, in a Bible called "WEB".
Bible test_bible() {
  std::vector<Verse> verses;
  for (uint16_t v = 1; v <= 36; ++v) verses.push_back(Verse{42, 3, v, fmt::format("t{}", v)});
  for (uint16_t v = 1; v <= 8; ++v) verses.push_back(Verse{64, 1, v, fmt::format("j{}", v)});
  return Bible("WEB", "World English Bible", std::move(verses));
}

// The parts of a slide that the cases compare; shapes() checks kind and media separately, as they
// are the same for every passage slide.
struct Shape {
  std::string label, caption, text;
};

std::vector<Shape> shapes(const PassageDeck& deck) {
  std::vector<Shape> out;
  for (const Slide& s : deck.slides) {
    EXPECT_EQ(s.kind, SlideKind::Scripture);
    EXPECT_FALSE(s.media);
    out.push_back({s.label, s.caption, s.text});
  }
  return out;
}

bool operator==(const Shape& a, const Shape& b) {
  return a.label == b.label && a.caption == b.caption && a.text == b.text;
}

TEST(PassageDeck, ChunksAndSelection) {
  const Bible bible = test_bible();
  // One call of passage_deck and what it must give. chosen is the index of the slide to select,
  // and chosen_shape is looked at only when chosen has a value.
  struct Case {
    std::string what;
    uint16_t chapter;
    uint8_t book;
    std::optional<uint16_t> verse, end;
    uint64_t per_slide;
    size_t slides;
    std::optional<size_t> chosen;
    Shape first, chosen_shape;
  };
  // Without a range the chosen slide is (verse - 1) / per_slide: John 3:16 at two per slide gives
  // 15 / 2 = 7, the slide with verses 15 and 16, out of 36 / 2 = 18. A range of several verses
  // puts one extra slide in front, hence 36 + 1 = 37 slides with index 0 chosen. The range is
  // first cut to the verses that exist: 35-99 becomes 35-36 and keeps its extra slide, but 36-40
  // shrinks to verse 36 alone and gets none. A verse past the chapter still gives the deck, with
  // nothing chosen.
  const Case cases[] = {
      {"two per slide, John 3:16", 3, 42, 16, {}, 2, 18, 7,
       {"Verses 1\u20132", "John 3:1-2 WEB", "t1 t2"}, {"Verses 15\u201316", "John 3:15-16 WEB", "t15 t16"}},
      {"range John 3:16-18", 3, 42, 16, 18, 1, 37, 0,
       {"16\u201318 together", "John 3:16-18 WEB", "t16 t17 t18"}, {"16\u201318 together", "John 3:16-18 WEB", "t16 t17 t18"}},
      {"range past the end, John 3:36-40", 3, 42, 36, 40, 1, 36, 35,
       {"Verse 1", "John 3:1 WEB", "t1"}, {"Verse 36", "John 3:36 WEB", "t36"}},
      {"range of one, John 3:16-16", 3, 42, 16, 16, 1, 36, 15,
       {"Verse 1", "John 3:1 WEB", "t1"}, {"Verse 16", "John 3:16 WEB", "t16"}},
      {"range ends on the last verse that exists", 3, 42, 35, 99, 1, 37, 0,
       {"35\u201336 together", "John 3:35-36 WEB", "t35 t36"}, {"35\u201336 together", "John 3:35-36 WEB", "t35 t36"}},
      {"verse beyond the chapter, John 3:99", 3, 42, 99, {}, 1, 36, std::nullopt,
       {"Verse 1", "John 3:1 WEB", "t1"}, {}},
      {"no verse", 3, 42, {}, {}, 1, 36, std::nullopt, {"Verse 1", "John 3:1 WEB", "t1"}, {}},
      {"three per slide on 8 verses", 1, 64, 8, {}, 3, 3, 2,
       {"Verses 1\u20133", "Jude 1:1-3 WEB", "j1 j2 j3"}, {"Verses 7\u20138", "Jude 1:7-8 WEB", "j7 j8"}},
      {"0 per slide counts as 1", 1, 64, 2, {}, 0, 8, 1,
       {"Verse 1", "Jude 1:1 WEB", "j1"}, {"Verse 2", "Jude 1:2 WEB", "j2"}},
      {"9 per slide counts as 4", 1, 64, 5, {}, 9, 2, 1,
       {"Verses 1\u20134", "Jude 1:1-4 WEB", "j1 j2 j3 j4"}, {"Verses 5\u20138", "Jude 1:5-8 WEB", "j5 j6 j7 j8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The number per slide is held between 1 and 4. A request for 9 therefore splits Jude's 8
    // verses into two slides of 4, and verse 5 lands on index 4 / 4 = 1.
    const auto deck = passage_deck(bible, c.book, c.chapter, c.verse, c.end, c.per_slide);
    // Fatal, because the lines below dereference the deck; the size check after it likewise guards
    // front() and the chosen index.
    ASSERT_TRUE(deck);
    ASSERT_EQ(deck->slides.size(), c.slides);
    EXPECT_EQ(deck->chosen, c.chosen);
    const auto got = shapes(*deck);
    EXPECT_TRUE(got.front() == c.first) << got.front().label << " | " << got.front().caption;
    if (c.chosen) {
      EXPECT_TRUE(got[*c.chosen] == c.chosen_shape) << got[*c.chosen].label << " | " << got[*c.chosen].caption;
    }
  }
}

TEST(PassageDeck, TitleAndMissingChapter) {
  const Bible bible = test_bible();
  EXPECT_EQ(passage_deck(bible, 42, 3, {}, {}, 1)->title, "John 3 \u00B7 WEB");
  EXPECT_FALSE(passage_deck(bible, 64, 2, 1, {}, 1));
  // Genesis is a valid book but the test Bible has no verses of it, which counts as a missing
  // chapter too.
  EXPECT_FALSE(passage_deck(bible, 0, 1, 1, {}, 1));
  EXPECT_EQ(missing_chapter_message(64, 2), "Jude 2 isn't in this Bible");
  // A book number outside the table still gives a message, with "?" for the name.
  EXPECT_EQ(missing_chapter_message(70, 1), "? 1 isn't in this Bible");
}

TEST(PassageDeck, SelectedBibleFallsBackToTheFirst) {
  std::vector<Bible> bibles;
  bibles.emplace_back("WEB", "a", std::vector<Verse>{});
  bibles.emplace_back("KJV", "b", std::vector<Verse>{});
  // Addresses are compared: the result points into the caller's list, so it holds only as long as
  // that list lives and isn't reallocated.
  EXPECT_EQ(selected_bible(bibles, "KJV"), &bibles[1]);
  EXPECT_EQ(selected_bible(bibles, "NONE"), &bibles[0]);
  EXPECT_EQ(selected_bible({}, "WEB"), nullptr);
}

TEST(RecentReferences, TextsParseBackAndListStaysShort) {
  const std::tuple<uint8_t, uint16_t, std::optional<uint16_t>, std::optional<uint16_t>, std::string> cases[] = {
      {42, 3, 16, {}, "John 3:16"},
      {42, 3, 16, 18, "John 3:16-18"},
      {42, 3, 16, 16, "John 3:16"},
      {42, 3, 16, 10, "John 3:16"},
      {42, 3, 36, 40, "John 3:36-40"},
      {18, 23, {}, {}, "Psalms 23"},
      {21, 2, 1, 3, "Song of Solomon 2:1-3"},
  };
  // An end that is not after the verse is dropped, so 16-16 and 16-10 both read "John 3:16". No
  // Bible is consulted, so 36-40 stays as asked although John 3 stops at 36.
  for (const auto& [book, chapter, verse, end, text] : cases) {
    EXPECT_EQ(recent_reference(book, chapter, verse, end), text);
    const auto parsed = parse_reference(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->book, book);
    EXPECT_EQ(parsed->chapter, chapter);
    EXPECT_EQ(parsed->verse, verse);
  }

  std::vector<std::string> recent;
  // Nine entries go in and eight stay, newest first, so "Psalms 1" is the one that falls out.
  for (int i = 1; i <= 9; ++i) remember_recent(recent, fmt::format("Psalms {}", i));
  ASSERT_EQ(recent.size(), 8u);
  EXPECT_EQ(recent.front(), "Psalms 9");
  EXPECT_EQ(recent.back(), "Psalms 2");
  // An entry already in the list moves to the front instead of being added twice, so the length
  // stays at 8.
  remember_recent(recent, "Psalms 5");
  ASSERT_EQ(recent.size(), 8u);
  EXPECT_EQ(recent.front(), "Psalms 5");
  EXPECT_EQ(std::count(recent.begin(), recent.end(), "Psalms 5"), 1);
  remember_recent(recent, "psalms 5");  // comparison is exact
  EXPECT_EQ(recent[0], "psalms 5");
  EXPECT_EQ(recent[1], "Psalms 5");
}

}  // namespace
}  // namespace vesperine
