/*
 * Checks how lyrics are cut into labelled slides, how captions are formed, and that the starter
 * library yields the expected decks. Tables of input and expected slides are run through
 * song_to_slides. The starter songs take the same path, so a change to the cutting rules can fail
 * in both places.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/graphics.h"
#include "model/library.h"

namespace vesperine {
namespace {

struct Expected {
  std::string label;
  std::string text;
};

struct Case {
  const char* name;
  std::string lyrics;
  std::vector<Expected> slides;
};

// A cut needs two adjacent line feeds and is made before CRs are dropped, so "A\r\n\r\nB" stays
// one slide with the text "A\n\nB". A chunk is trimmed before its label is taken off, which is why
// "  Line one" keeps its indent below [Verse 1]. Chunks left blank give no slide, but a label
// alone does, with empty text.
TEST(SongToSlides, SplitsLabelsAndTrims) {
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"only blank lines and spaces", " \n\n \t\n\n\n", {}},
      {"unicode white space only", "\u00A0\u3000\n\n\u2003", {}},
      {"label alone", "[Chorus]", {{"Chorus", ""}}},
      {"double brackets", "[[Bridge]]\nAmen", {{"Bridge", "Amen"}}},
      {"empty brackets", "[]\nAmen", {{"", "Amen"}}},
      {"unclosed bracket", "[Verse 1\nAmen", {{"", "[Verse 1\nAmen"}}},
      {"inner brackets stay", "[a [b] c]\nx", {{"a [b] c", "x"}}},
      {"chunk trimmed as a whole", "  [Verse 1]  \n  Line one\nLine two  ",
       {{"Verse 1", "  Line one\nLine two"}}},
      {"three line feeds", "A\n\n\nB", {{"", "A"}, {"", "B"}}},
      {"four line feeds", "A\n\n\n\nB", {{"", "A"}, {"", "B"}}},
      {"CR LF does not cut", "A\r\n\r\nB", {{"", "A\n\nB"}}},
      {"CR before LF dropped", "[V]\r\nx\r\ny", {{"V", "x\ny"}}},
      {"unicode white space trimmed", "\u00A0[V]\nx\u3000\n\n\u2003y", {{"V", "x"}, {"", "y"}}},
      {"two slides", "[Verse 1]\na\nb\n\n[Verse 2]\nc", {{"Verse 1", "a\nb"}, {"Verse 2", "c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Slide> slides = song_to_slides(Song{"T", "", c.lyrics, SlideKind::Title});
    // Fatal on purpose: the loop below indexes both lists with the same i.
    ASSERT_EQ(slides.size(), c.slides.size());
    for (size_t i = 0; i < slides.size(); ++i) {
      EXPECT_EQ(slides[i].label, c.slides[i].label);
      EXPECT_EQ(slides[i].text, c.slides[i].text);
      EXPECT_EQ(slides[i].kind, SlideKind::Title);
      EXPECT_FALSE(slides[i].media.has_value());
    }
  }
}

TEST(SongToSlides, CaptionOnlyForLyrics) {
  struct Row {
    Song song;
    std::string caption;
  };
  // The separator depends on the author alone. An empty author drops it, while an empty title
  // keeps it and gives " · X". Kinds other than Lyrics get no caption even when both are set.
  const std::vector<Row> rows = {
      {{"Title", "Author", "x", SlideKind::Lyrics}, "Title \u00B7 Author"},
      {{"Title", "", "x", SlideKind::Lyrics}, "Title"},
      {{"", "X", "x", SlideKind::Lyrics}, " \u00B7 X"},
      {{"Deck", "Someone", "x", SlideKind::Announcement}, ""},
  };
  for (const Row& row : rows) {
    const auto slides = song_to_slides(row.song);
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides[0].caption, row.caption);
  }
}

TEST(LibraryStarter, DecksPeopleAndCaptionScript) {
  const Library library = Library::starter();
  ASSERT_EQ(library.songs.size(), 4u);
  const std::vector<std::vector<std::string>> labels = {
      {"Verse 1", "Verse 2", "Verse 3", "Verse 4"},
      {"Verse 1", "Verse 2"},
      {"Welcome", "Prayer", "Giving", "Next Sunday"},
      {"Series", "Point 1", "Point 2", "Point 3"},
  };
  const std::vector<SlideKind> kinds = {SlideKind::Lyrics, SlideKind::Lyrics,
                                        SlideKind::Announcement, SlideKind::Title};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(library.songs[i].title);
    EXPECT_EQ(library.songs[i].kind, kinds[i]);
    const auto slides = song_to_slides(library.songs[i]);
    ASSERT_EQ(slides.size(), labels[i].size());
    for (size_t j = 0; j < slides.size(); ++j) {
      EXPECT_EQ(slides[j].label, labels[i][j]);
      if (kinds[i] == SlideKind::Lyrics) {
        // Three line feeds mean four lines on each lyrics slide.
        EXPECT_EQ(std::count(slides[j].text.begin(), slides[j].text.end(), '\n'), 3);
      }
    }
  }
  EXPECT_EQ(song_to_slides(library.songs[2])[0].text, "Welcome home!\nWe're glad you're here today.");
  ASSERT_EQ(library.people.size(), 3u);
  // The first person matches the name in a default LowerThird, so the two have to be changed
  // together.
  EXPECT_EQ(library.people[0].name, LowerThird{}.name);
  EXPECT_EQ(library.people[1].title, "Worship Leader");
  EXPECT_EQ(library.caption_script,
            "Good morning and welcome to our service.\nPlease open your Bibles to John chapter "
            "3.\nLet us pray together.");
  EXPECT_TRUE(library.media.empty());
  EXPECT_TRUE(library.playlist.empty());
}

}  // namespace
}  // namespace vesperine
