// Word search over the lower-cased verse texts.
#include <gtest/gtest.h>

#include "bible/search.h"

namespace vesperine {
namespace {

Bible small_bible() {
  const char* texts[] = {
      "Love is patient and kind.",                // 0
      "Be patient; love endures.",                // 1
      "Patient love waits.",                      // 2
      "The LORD is my shepherd.",                 // 3
      "Not every lordship is kind; an overlord.",  // 4
      "love  is doubled.",                        // 5 two spaces
      "It isn\u2019t love.",                      // 6 typographic apostrophe
      "It isn't here.",                           // 7 straight apostrophe
      "Nothing at all.",                          // 8
  };
  std::vector<Verse> verses;
  uint16_t n = 1;
  for (const char* t : texts) verses.push_back(Verse{0, 1, n++, t});
  return Bible("T", "Test", std::move(verses));
}

TEST(SearchVerses, Table) {
  const Bible bible = small_bible();
  const std::pair<std::string, std::vector<size_t>> cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"love", {0, 1, 2, 5, 6}},
      {"Love", {0, 1, 2, 5, 6}},
      {"  LOVE  ", {0, 1, 2, 5, 6}},
      {"patient love", {2, 0, 1}},        // the phrase first, then both words anywhere
      {"love is", {0, 5, 6}},              // 5 and 6 hold both words, not the phrase
      {"love  is", {5, 0, 6}},             // two spaces: only verse 5 holds the phrase
      {"lord", {3, 4}},                    // inside longer words too
      {"isn\u2019t", {6}},                 // apostrophes are not interchangeable
      {"isn't", {7}},
      {"zebra", {}},
      {"kind love", {0}},
      {"kind. be", {}},                   // never across the end of one verse into the next
      {"doubled.", {5}},                  // up to the very end of a verse
  };
  for (const auto& [query, hits] : cases) {
    EXPECT_EQ(search_verses(bible, query, 150), hits) << query;
  }
}

TEST(SearchVerses, LimitCutsAndStopsOnPhraseHits) {
  std::vector<Verse> verses;
  for (uint16_t v = 1; v <= 200; ++v) verses.push_back(Verse{0, 1, v, "grace and peace"});
  verses.push_back(Verse{0, 2, 1, "peace first, then grace"});  // a word hit after them
  const Bible bible("T", "Test", std::move(verses));

  const auto hits = search_verses(bible, "grace and peace", 150);
  ASSERT_EQ(hits.size(), 150u);
  for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i], i);

  EXPECT_EQ(search_verses(bible, "then grace", 150), (std::vector<size_t>{200}));
  EXPECT_EQ(search_verses(bible, "peace grace", 3), (std::vector<size_t>{0, 1, 2}));
  EXPECT_TRUE(search_verses(bible, "grace", 0).empty());
}

TEST(SearchVerses, WordHitsFillUpToTheLimit) {
  const Bible bible = small_bible();
  // 2 holds the phrase; 0 and 1 are word hits: the cut keeps the phrase hit first.
  EXPECT_EQ(search_verses(bible, "patient love", 2), (std::vector<size_t>{2, 0}));
}

}  // namespace
}  // namespace vesperine
