// show_bible_passage on a real (headless) App with the built-in Bibles: the deck it builds,
// what goes on air and what Recent keeps.
#include <gtest/gtest.h>

#include "app/app.h"
#include "support/temp_dir.h"
#include "ui_library/deck.h"
#include "ui_library/library_column.h"

namespace vesperine::test {
namespace {

// One App serves the whole suite, so state carries over from test to test: the deck and the
// engine's output stay as the last test left them. A test that checks that the output is unchanged
// must record it first.
class BiblePassageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    // The directory has to exist first because the App's config path lies inside it. release()
    // hands ownership to the raw static pointer until TearDownTestSuite.
    app_ = App::create_headless(LaunchOptions{}, (*dir_ / "config").string()).release();
  }
  static void TearDownTestSuite() {
    // The App goes before the directory that holds its config.
    delete app_;
    delete dir_;
  }
  // Puts back what tests change: one sets two verses per slide, another switches to KJV. Recent
  // and the toasts are emptied so that counts start from zero.
  void SetUp() override {
    app().settings.verses_per_slide = 1;
    app().settings.translation = "WEB";
    app().recent_references.clear();
    app().toasts.clear();
  }
  static App& app() { return *app_; }
  std::optional<Slide> on_air() const { return app().engine->snapshot().outputs[0].slide; }

  static inline TempDir* dir_ = nullptr;
  static inline App* app_ = nullptr;
};

TEST_F(BiblePassageTest, StartDeckIsJohnThreeWithVerseSixteenSelectedAndNothingOnAir) {
  // A separate App with its own config directory, since the shared one no longer shows the start
  // state once another test has run.
  auto fresh = App::create_headless(LaunchOptions{}, (*dir_ / "fresh").string());
  EXPECT_EQ(fresh->deck.title, "John 3 · WEB");
  ASSERT_EQ(fresh->deck.slides.size(), 36u);
  // Slides count from 0 with one verse each, so verse 16 is at 15.
  EXPECT_EQ(fresh->deck.selected, 15u);
  EXPECT_TRUE(fresh->deck.scroll_to_selected);
  EXPECT_FALSE(fresh->deck.live);
  EXPECT_EQ(fresh->deck.slides[15].caption, "John 3:16 WEB");
  EXPECT_EQ(fresh->deck.slides[15].label, "Verse 16");
  EXPECT_TRUE(fresh->recent_references.empty());
  EXPECT_EQ(fresh->engine->snapshot().outputs[0].slide->kind, SlideKind::Title);  // the welcome slide
}

TEST_F(BiblePassageTest, ShowNowPutsTheChosenChunkOnAirAndRemembersIt) {
  app().settings.verses_per_slide = 2;
  // Books count from 0: 42 is John, and 18 in later tests is Psalms. With two verses per slide the
  // chunks run 1–2, 3–4 and so on, so verse 16 falls in 15–16, the eighth slide.
  show_bible_passage(app(), 42, 3, 16, std::nullopt, true);
  ASSERT_TRUE(app().deck.live);
  const Slide& chosen = app().deck.slides[*app().deck.live];
  EXPECT_EQ(chosen.label, "Verses 15–16");
  EXPECT_EQ(chosen.caption, "John 3:15-16 WEB");
  EXPECT_EQ(app().deck.slides[0].label, "Verses 1–2");  // chunks start at the chapter's first verse
  EXPECT_EQ(app().deck.selected, app().deck.live);
  EXPECT_EQ(on_air(), chosen);
  // Recent keeps the reference as asked for, not the verses of the chunk that holds it.
  EXPECT_EQ(app().recent_references, (std::vector<std::string>{"John 3:16"}));
}

TEST_F(BiblePassageTest, RangesMissingVersesAndRecentTexts) {
  struct Case {
    std::optional<uint16_t> verse, end;
    std::string live_label;
    std::string recent;
  };
  // Recent repeats the request even where the chapter lacks the verses, while the live slide falls
  // back to what exists.
  const Case cases[] = {
      {16, 18, "16–18 together", "John 3:16-18"},
      {36, 40, "Verse 36", "John 3:36-40"},  // one verse of the range exists: no range slide
      {16, 16, "Verse 16", "John 3:16"},
      {99, std::nullopt, "Verse 1", "John 3:99"},  // no such verse: the first slide
      {std::nullopt, std::nullopt, "Verse 1", "John 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recent);
    show_bible_passage(app(), 42, 3, c.verse, c.end, true);
    ASSERT_TRUE(app().deck.live);
    EXPECT_EQ(app().deck.slides[*app().deck.live].label, c.live_label);
    EXPECT_EQ(app().recent_references.front(), c.recent);
  }
  // The last case names no range, so the deck is back to one slide for each of the 36 verses: the
  // combined slide of the first case must not survive a rebuild.
  EXPECT_EQ(app().deck.slides.size(), 36u);
}

TEST_F(BiblePassageTest, MissingChapterLeavesDeckAndAirAndSaysSo) {
  show_bible_passage(app(), 42, 3, 1, std::nullopt, true);
  // A copy, so the second call can't change what it is compared with.
  const Deck before = app().deck;
  const auto air = on_air();
  // John has 21 chapters, so 30 can't be found.
  show_bible_passage(app(), 42, 30, 1, std::nullopt, true);
  EXPECT_EQ(app().deck.title, before.title);
  EXPECT_EQ(app().deck.slides, before.slides);
  EXPECT_EQ(on_air(), air);
  // The one entry is from the first call; the failed one adds none.
  EXPECT_EQ(app().recent_references.size(), 1u);
  ASSERT_FALSE(app().toasts.empty());
  EXPECT_EQ(app().toasts.back().text, "John 30 isn't in this Bible");
  EXPECT_TRUE(app().toasts.back().error);
  EXPECT_EQ(app().bible_chapter, 30);  // the picker's values already moved
}

TEST_F(BiblePassageTest, RebuildWithoutVerseSelectsNothingAndKeepsAir) {
  show_bible_passage(app(), 18, 23, 1, std::nullopt, true);
  const auto air = on_air();
  app().settings.translation = "KJV";
  // The last argument is false: the deck is rebuilt in the new translation without going on air.
  // deck.live speaks of the new deck, so it is empty although the engine still shows the WEB
  // slide.
  show_bible_passage(app(), app().bible_book, app().bible_chapter, std::nullopt, std::nullopt, false);
  EXPECT_EQ(app().deck.title, "Psalms 23 · KJV");
  EXPECT_FALSE(app().deck.selected);
  EXPECT_FALSE(app().deck.scroll_to_selected);
  EXPECT_FALSE(app().deck.live);
  EXPECT_EQ(on_air(), air);
}

TEST_F(BiblePassageTest, RecentKeepsEightDistinctNewestFirst) {
  for (uint16_t chapter = 1; chapter <= 9; ++chapter) show_bible_passage(app(), 18, chapter, 1, std::nullopt, true);
  // After chapters 1 to 9 the list holds 9 down to 2, chapter 1 having dropped out. Showing 5
  // again moves it to the front instead of adding it twice: 5, 9, 8, 7, 6, 4, 3, 2.
  show_bible_passage(app(), 18, 5, 1, std::nullopt, true);
  ASSERT_EQ(app().recent_references.size(), 8u);
  EXPECT_EQ(app().recent_references.front(), "Psalms 5:1");
  EXPECT_EQ(app().recent_references[1], "Psalms 9:1");
  EXPECT_EQ(app().recent_references.back(), "Psalms 2:1");
  EXPECT_EQ(std::count(app().recent_references.begin(), app().recent_references.end(), "Psalms 5:1"), 1);
}

TEST_F(BiblePassageTest, ReplaceDeckScrollsOnlyToASelection) {
  replace_deck(app(), "Songs", {Slide{}, Slide{}}, std::nullopt);
  EXPECT_FALSE(app().deck.selected);
  EXPECT_FALSE(app().deck.scroll_to_selected);
  // Set by hand to an index the next deck, with its single slide, doesn't have. Replacing the deck
  // must clear it, or it would point past the end.
  app().deck.live = 1;
  replace_deck(app(), "Hymn", {Slide{}}, 0);
  EXPECT_EQ(app().deck.title, "Hymn");
  EXPECT_EQ(app().deck.selected, 0u);
  EXPECT_TRUE(app().deck.scroll_to_selected);
  EXPECT_FALSE(app().deck.live);
}

}  // namespace
}  // namespace vesperine::test
