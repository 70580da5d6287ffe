// Buttons of the library column pressed with the mouse on a headless App: what each press
// changes in the App, the library and the engine.
#include "ui_kit/click_fixture.h"
#include "ui_kit/row_clipper.h"
#include "ui_library/library_column.h"

#include <fmt/format.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/bible_loading.h"

namespace vesperine::test {
namespace {

// The fixture's click finds an item by its label and returns false when it isn't drawn. An
// optional index, counted from 0, picks among items with the same label, in drawing order.
class LibraryClicks : public ClickFixture {
 protected:
  void SetUp() override {
    ClickFixture::SetUp();
    // Only stores the callback: app is looked up anew each time the column is drawn, so it shows
    // the App's state at that moment.
    draw = [this] { library_column(*app); };
  }
};

TEST_F(LibraryClicks, ShowPutsTheTypedReferenceOnAirAndABadOneOnlySaysSo) {
  app->reference_text = "Ps 23";
  ASSERT_TRUE(click("Show"));
  EXPECT_EQ(app->deck.title, "Psalms 23 · WEB");
  ASSERT_TRUE(app->deck.live);
  EXPECT_EQ(app->engine->snapshot().outputs[0].slide, app->deck.slides[*app->deck.live]);
  // A typed reference without a verse is remembered with verse 1.
  EXPECT_EQ(app->recent_references, std::vector<std::string>{"Psalms 23:1"});

  // Unreadable text must leave the deck from the first press as it was.
  app->reference_text = "Hezekiah 4";
  ASSERT_TRUE(click("Show"));
  EXPECT_EQ(app->deck.title, "Psalms 23 · WEB");
  ASSERT_FALSE(app->toasts.empty());
  EXPECT_EQ(app->toasts.back().text, "I couldn't read that reference. Try something like John 3:16");
}

TEST_F(LibraryClicks, SearchFindsVersesAndAHitShowsItsChapter) {
  app->search_text = "love is patient";
  ASSERT_TRUE(click("Search"));
  ASSERT_FALSE(app->search_hits.empty());
  ASSERT_TRUE(click("hit"));
  EXPECT_EQ(app->deck.title, "1 Corinthians 13 · WEB");
  ASSERT_TRUE(app->deck.live);
  EXPECT_EQ(app->deck.slides[*app->deck.live].label, "Verse 4");

  // A blank search still runs: it clears the earlier hits and answers with a plain message, not an
  // error.
  app->search_text = "   ";
  ASSERT_TRUE(click("Search"));
  EXPECT_TRUE(app->search_hits.empty());
  EXPECT_EQ(app->toasts.back().text, "No verses matched those words");
  EXPECT_FALSE(app->toasts.back().error);
}

// The Bibles load on a worker at start: a reference shown and a search asked for meanwhile do
// not wait for them and are carried out once they are here.
TEST_F(LibraryClicks, AReferenceAndASearchAskedForWhileTheBiblesLoadAreCarriedOutOnceTheyAreHere) {
  // Holds the worker back until the test opens it, so that the presses below are certain to happen
  // while the Bibles are still loading.
  std::promise<void> gate;
  // Shared pointer and shared future keep the lambda copyable, and let it move the Bibles out
  // through the pointer without being mutable.
  auto loaded = std::make_shared<std::vector<Bible>>(std::move(app->bibles));
  // A moved-from vector is valid but its contents are unspecified; clearing makes it surely empty.
  app->bibles.clear();
  start_loading_bibles(
      *app, [loaded, opened = gate.get_future().share()] {
        opened.wait();
        return std::move(*loaded);
      },
      {});
  const std::string before = app->deck.title;
  const auto air = app->engine->snapshot().outputs[0].slide;

  EXPECT_FALSE(click("▶"));  // no chapter picker without a Bible
  app->search_text = "love is patient";
  ASSERT_TRUE(click("Search"));
  // Typed over after the press. If the search read the field only once the Bibles are here, it
  // would look for these words instead.
  app->search_text = "words typed after the search";
  app->reference_text = "Ps 23";
  ASSERT_TRUE(click("Show"));
  // The gate is still shut, so this must return without waiting.
  finish_loading_bibles(*app);  // nothing arrived yet: nothing changes, nothing is said
  EXPECT_EQ(app->deck.title, before);
  EXPECT_EQ(app->engine->snapshot().outputs[0].slide, air);
  EXPECT_TRUE(app->toasts.empty());

  gate.set_value();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The loop has to call finish_loading_bibles itself: that is the step that takes over the Bibles
  // and carries out the waiting reference and search. The deadline ends it if the worker never
  // delivers.
  while (bibles_loading(*app) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    finish_loading_bibles(*app);
  }
  ASSERT_FALSE(bibles_loading(*app));
  EXPECT_FALSE(app->bibles.empty());
  EXPECT_EQ(app->deck.title, "Psalms 23 · WEB");
  ASSERT_TRUE(app->deck.live);
  EXPECT_EQ(app->engine->snapshot().outputs[0].slide, app->deck.slides[*app->deck.live]);
  EXPECT_EQ(app->recent_references, std::vector<std::string>{"Psalms 23:1"});
  EXPECT_FALSE(app->search_hits.empty());  // the words as they were when Search was pressed
  EXPECT_TRUE(app->toasts.empty());
  ASSERT_TRUE(click("▶"));  // the chapter picker is back
  EXPECT_EQ(app->deck.title, "Psalms 24 · WEB");
}

TEST_F(LibraryClicks, ChapterArrowsStepWithinTheBookWithoutGoingOnAir) {
  const auto air = app->engine->snapshot().outputs[0].slide;
  ASSERT_TRUE(click("▶"));
  EXPECT_EQ(app->bible_chapter, 4);
  EXPECT_EQ(app->deck.title, "John 4 · WEB");
  // Puts the picker at the edge by hand. At either end the arrow is still there to be pressed, so
  // click succeeds, but the chapter stays.
  app->bible_chapter = 1;
  ASSERT_TRUE(click("◀"));  // nothing before chapter 1
  EXPECT_EQ(app->bible_chapter, 1);
  app->bible_chapter = 21;
  ASSERT_TRUE(click("▶"));  // John has 21 chapters
  EXPECT_EQ(app->bible_chapter, 21);
  // Compared with the slide from before the first press, so none of the steps went on air.
  EXPECT_EQ(app->engine->snapshot().outputs[0].slide, air);
}

TEST_F(LibraryClicks, SongsNewItemsAreRefusedWhileTheEditorIsOpenAndDuplicateAppends) {
  app->library_tab = LibraryTab::Songs;
  ASSERT_TRUE(click("+ Song"));
  EXPECT_EQ(app->editor.mode, SlideEditorMode::NewItem);
  EXPECT_EQ(app->editor.item.title, "New song");
  // Marks the open item, so that its replacement by "+ Titles" would show.
  app->editor.item.title = "Typed";
  ASSERT_TRUE(click("+ Titles"));
  EXPECT_EQ(app->editor.item.title, "Typed");
  EXPECT_EQ(app->toasts.back().text, "Save or close the slides you're editing first");

  // A fresh editor ends the editing state; otherwise the steps below would meet the refusal just
  // tested.
  app->editor = SlideEditor{};
  const size_t songs = app->library.songs.size();
  ASSERT_TRUE(click("row", 1));  // the second item
  EXPECT_EQ(app->selected_song, 1u);
  EXPECT_EQ(app->deck.title, app->library.songs[1].title);
  EXPECT_EQ(app->deck.selected, 0u);
  ASSERT_TRUE(click("Duplicate"));
  ASSERT_EQ(app->library.songs.size(), songs + 1);
  EXPECT_EQ(app->library.songs.back().title, app->library.songs[1].title + " (copy)");
  // The copy goes to the end, so the index of the selected original stays right.
  EXPECT_EQ(app->selected_song, 1u);
}

TEST_F(LibraryClicks, FilteredRowsSelectTheirPlaceInTheWholeList) {
  app->library_tab = LibraryTab::Songs;
  app->library.songs = {Song{"Alpha", "", "one", SlideKind::Lyrics}, Song{"Beta", "", "two", SlideKind::Lyrics},
                        Song{"Gamma", "", "TWO words", SlideKind::Lyrics}};
  app->song_filter = "two";
  // The filter lists Beta and Gamma, so row 1 is song 2 of the whole list. Using the row number as
  // the song index would select Beta.
  ASSERT_TRUE(click("row", 1));
  EXPECT_EQ(app->selected_song, 2u);
  EXPECT_EQ(app->deck.title, "Gamma");
}

// A church's whole library: only the rows in view are laid out, the rest stand in as space of
// their height (rows with an author line are taller), so the last song is where scrolling to
// the end puts it and a click there selects it. Frames with nothing changed count no slides.
TEST_F(LibraryClicks, ALongSongListLaysOutOnlyTheRowsInViewAndScrollsToItsLastSong) {
  app->library_tab = LibraryTab::Songs;
  app->library.songs.clear();
  // Every third song, from 0 on, has an author and so a taller row. The mix shows whether the
  // space for rows out of view adds up their real heights.
  for (int i = 0; i < 2000; ++i) {
    app->library.songs.push_back(Song{fmt::format("Song {}", i), i % 3 ? "" : "Writer",
                                      "[Verse 1]\none\n\n[Verse 2]\ntwo", SlideKind::Lyrics});
  }
  const auto rows = [&] {
    std::vector<kit::ItemLog::Item> found;
    for (const auto& item : log.items) {
      if (item.label == "row") found.push_back(item);
    }
    return found;
  };
  // The first frame fills the caches. The counters are read after it, so the second one measures a
  // frame in which nothing has changed.
  frame();
  const uint64_t laid_out = kit::rows_laid_out();
  const uint64_t counted = app->library_lists.songs.slide_counts_worked_out();
  frame();
  EXPECT_LT(kit::rows_laid_out() - laid_out, 40u);
  // The layout counter and the log of drawn items must agree, or the limit above would be
  // measuring something else.
  EXPECT_EQ(kit::rows_laid_out() - laid_out, rows().size());
  EXPECT_EQ(app->library_lists.songs.slide_counts_worked_out(), counted);

  ImGuiIO& io = ImGui::GetIO();
  // ImGui sends the wheel to the window under the pointer, so it has to be over the list.
  io.MousePos = ImVec2(100, 500);
  // Negative scrolls down. The amount is far beyond the list's height and is held at its end.
  io.MouseWheel = -1e5f;  // to the end
  frame();
  // With the wheel back at 0, one more frame draws the rows at the new position.
  io.MouseWheel = 0;
  frame();
  const auto shown = rows();
  ASSERT_GT(shown.size(), 2u);
  // Each row starts below the end of the one before: a wrong height would make them overlap.
  for (size_t k = 1; k < shown.size(); ++k) EXPECT_GT(shown[k].min.y, shown[k - 1].max.y) << "row " << k;
  ASSERT_TRUE(click("row", shown.size() - 1));
  EXPECT_EQ(app->selected_song, 1999u);
  EXPECT_EQ(app->deck.title, "Song 1999");
}

TEST_F(LibraryClicks, BreakAdsMoveAndGoThroughTheEngine) {
  app->library_tab = LibraryTab::Breaks;
  BreakScene scene = app->engine->snapshot().brk;
  scene.ads = {AdItem::text("first", "", {}), AdItem::text("second", "", {})};
  // The scene is a copy, so the edited ads reach the engine only through update_break.
  app->engine->update_break(scene);
  ASSERT_TRUE(click("↑"));  // only the second row has one
  auto ads = app->engine->snapshot().brk.ads;
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[0].get_if<AdItem::Text>()->title, "second");

  app->new_ad_title = "  ";
  ASSERT_TRUE(click("Add ad"));
  EXPECT_EQ(app->engine->snapshot().brk.ads.size(), 2u);
  app->new_ad_title = "Picnic";
  // The list is now second, first, Picnic, which is why removing row 0 below leaves "first" in
  // front.
  ASSERT_TRUE(click("Add ad"));
  EXPECT_EQ(app->engine->snapshot().brk.ads.size(), 3u);
  EXPECT_TRUE(app->new_ad_title.empty());

  ASSERT_TRUE(click("✕", 0));
  EXPECT_EQ(app->engine->snapshot().brk.ads[0].get_if<AdItem::Text>()->title, "first");
}

TEST_F(LibraryClicks, BreakStartsAndEndsFromItsButton) {
  app->library_tab = LibraryTab::Breaks;
  ASSERT_TRUE(click("Church screen"));
  // The press switches the church screen off as a place for the break; the break must start all
  // the same.
  EXPECT_FALSE(app->engine->snapshot().brk.place.screen);
  ASSERT_TRUE(click("Start break now"));
  EXPECT_TRUE(app->engine->snapshot().brk.show.visible);
  ASSERT_TRUE(click("End break"));
  EXPECT_FALSE(app->engine->snapshot().brk.show.visible);
}

TEST_F(LibraryClicks, MusicRowRemovalIsApartFromTheAdRows) {
  app->library_tab = LibraryTab::Breaks;
  const size_t ads = app->engine->snapshot().brk.ads.size();
  // Without an ad the first "✕" would be a music row anyway, and the test would prove nothing.
  ASSERT_GT(ads, 0u);
  app->library.playlist = {"/m/a.mp3", "/m/b.mp3"};
  // Both lists use the same label and the ads are drawn first, so an index equal to the number of
  // ads is the first music row.
  ASSERT_TRUE(click("✕", ads));  // the first music row's
  EXPECT_EQ(app->library.playlist, std::vector<std::string>{"/m/b.mp3"});
  EXPECT_EQ(app->engine->snapshot().brk.ads.size(), ads);
}

TEST_F(LibraryClicks, MediaShowMakesAOneSlideDeckAndRemovalKeepsTheMusicList) {
  app->library_tab = LibraryTab::Media;
  app->library.media = {{"/p/cross.png", MediaKind::Image}, {"/m/hymn.mp3", MediaKind::Audio}};
  ASSERT_TRUE(click("Show"));
  EXPECT_EQ(app->deck.title, "cross.png");
  ASSERT_EQ(app->deck.slides.size(), 1u);
  EXPECT_EQ(app->deck.live, 0u);
  EXPECT_EQ(app->engine->snapshot().outputs[0].slide, app->deck.slides[0]);

  ASSERT_TRUE(click("Add to music list"));
  // The second press finds the file already listed and adds nothing.
  ASSERT_TRUE(click("Add to music list"));
  EXPECT_EQ(app->library.playlist, std::vector<std::string>{"/m/hymn.mp3"});
  // Takes the sound out of the media list only; the music list keeps its own entry for the path.
  ASSERT_TRUE(click("✕", 1));  // the sound's card
  ASSERT_EQ(app->library.media.size(), 1u);
  EXPECT_EQ(app->library.playlist.size(), 1u);
}

}  // namespace
}  // namespace vesperine::test
