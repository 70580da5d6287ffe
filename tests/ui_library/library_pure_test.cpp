// The library column's rules that need no window: song filtering and what the Songs list keeps
// between frames, new items, ad and music list edits, media slides and the music-list position
// of "Play now".
#include <gtest/gtest.h>

#include "ui_library/break_edits.h"
#include "ui_library/media_items.h"
#include "ui_library/song_list.h"

namespace vesperine::test {
namespace {

TEST(SongFilter, MatchesTitleOrLyricsCaseAsideButNotAuthorAndKeepsListPositions) {
  const std::vector<Song> songs = {
      {"Amazing Grace", "John Newton", "Amazing grace, how sweet the sound", SlideKind::Lyrics},
      {"Notices", "", "[Event]\nPICNIC on Sunday", SlideKind::Announcement},
      {"Sermon", "Pastor Grace", "[Title]\nHope", SlideKind::Title},
      {"ÉTÉ", "", "", SlideKind::Lyrics},
  };
  struct Case {
    std::string filter;
    std::vector<size_t> listed;
  };
  const Case cases[] = {
      {"", {0, 1, 2, 3}},
      {"picnic", {1}},         // only in the lyrics, written in capitals there
      {"grace", {0}},          // "Pastor Grace" is an author: not searched
      {"GRACE, HOW", {0}},
      {"été", {3}},            // full Unicode lower-casing
      {"nothing like this", {}},
  };
  SongListCache cache;  // keystroke after keystroke, the kept list answers as a fresh filter does
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(filter_songs(songs, c.filter), c.listed);
    EXPECT_EQ(cache.listed(songs, c.filter), c.listed);
  }
}

TEST(SongListCache, TheListedSongsFollowEditsAdditionsAndRemovals) {
  std::vector<Song> songs = {{"Alpha", "", "one", SlideKind::Lyrics}, {"Beta", "", "two", SlideKind::Lyrics}};
  SongListCache cache;
  EXPECT_EQ(cache.listed(songs, "two"), std::vector<size_t>{1});
  songs[0].lyrics = "two";  // an edit in place, told
  cache.songs_changed();
  EXPECT_EQ(cache.listed(songs, "two"), (std::vector<size_t>{0, 1}));
  songs.erase(songs.begin());  // a removal changes the number of songs: no word needed
  EXPECT_EQ(cache.listed(songs, "two"), std::vector<size_t>{0});
  songs.push_back({"Gamma", "", "TWO", SlideKind::Lyrics});
  EXPECT_EQ(cache.listed(songs, "two"), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(cache.listed(songs, ""), (std::vector<size_t>{0, 1}));
}

TEST(SongListCache, ASlideCountIsWorkedOutOncePerLyricsAndAgainAfterAnEdit) {
  std::vector<Song> songs = {{"Alpha", "", "one\n\ntwo", SlideKind::Lyrics},
                             {"Beta", "", "one\n\ntwo\n\nthree", SlideKind::Lyrics},
                             {"Gamma", "", "one", SlideKind::Lyrics}};
  SongListCache cache;
  const auto counts = [&] {
    std::vector<size_t> all;
    for (size_t i = 0; i < songs.size(); ++i) all.push_back(cache.slide_count(songs, i));
    return all;
  };
  EXPECT_EQ(counts(), (std::vector<size_t>{2, 3, 1}));
  EXPECT_EQ(cache.slide_counts_worked_out(), 3u);
  EXPECT_EQ(counts(), (std::vector<size_t>{2, 3, 1}));  // frame after frame: from the cache
  songs[1].title = "Beta, renamed";
  EXPECT_EQ(counts(), (std::vector<size_t>{2, 3, 1}));
  EXPECT_EQ(cache.slide_counts_worked_out(), 3u);

  songs[0].lyrics = "one\n\nTWO\n\nsix";  // edited; and one of the same length
  songs[2].lyrics = "eno";
  EXPECT_EQ(counts(), (std::vector<size_t>{3, 3, 1}));
  EXPECT_EQ(cache.slide_counts_worked_out(), 5u);
  songs.erase(songs.begin());  // every later song moves up a place
  EXPECT_EQ(counts(), (std::vector<size_t>{3, 1}));
}

TEST(SongItems, TagsStartersAndDuplicates) {
  EXPECT_EQ(song_kind_tag(SlideKind::Scripture), "BIBLE");
  EXPECT_EQ(song_kind_tag(SlideKind::Lyrics), "SONG");
  EXPECT_EQ(song_kind_tag(SlideKind::Announcement), "NOTICE");
  EXPECT_EQ(song_kind_tag(SlideKind::Title), "TITLES");
  EXPECT_EQ(song_kind_tag(SlideKind::Media), "MEDIA");

  const Song song = new_item_contents(NewItem::Song);
  EXPECT_EQ(song.title, "New song");
  EXPECT_EQ(song.kind, SlideKind::Lyrics);
  EXPECT_EQ(song_to_slides(song).size(), 2u);  // verse and chorus
  EXPECT_EQ(new_item_contents(NewItem::Announcement).lyrics, "[Event]\nEvent name\nDay, time and place");
  EXPECT_EQ(new_item_contents(NewItem::Titles).kind, SlideKind::Title);
  EXPECT_TRUE(new_item_contents(NewItem::Titles).author.empty());

  const Song copy = duplicate_song(Song{"Hymn", "Anon", "a\n\nb", SlideKind::Scripture});
  EXPECT_EQ(copy, (Song{"Hymn (copy)", "Anon", "a\n\nb", SlideKind::Scripture}));
}

std::vector<std::string> titles(const std::vector<AdItem>& ads) {
  std::vector<std::string> out;
  for (const AdItem& ad : ads) out.push_back(ad.get_if<AdItem::Text>()->title);
  return out;
}

TEST(BreakAds, RowActionsRemoveAndMoveUpWithinTheList) {
  struct Case {
    std::optional<size_t> remove, move_up;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{}, {}, {"a", "b", "c"}},
      {1, {}, {"a", "c"}},
      {{}, 1, {"b", "a", "c"}},
      {{}, 2, {"a", "c", "b"}},
      {{}, 0, {"a", "b", "c"}},  // the first ad has no "↑"
      {{}, 3, {"a", "b", "c"}},
      {5, {}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    std::vector<AdItem> ads = {AdItem::text("a", "", {}), AdItem::text("b", "", {}), AdItem::text("c", "", {})};
    apply_ad_row_actions(ads, c.remove, c.move_up);
    EXPECT_EQ(titles(ads), c.after);
  }
  std::vector<AdItem> one = {AdItem::text("only", "", {})};
  apply_ad_row_actions(one, 0, {});
  EXPECT_TRUE(one.empty());
}

TEST(BreakAds, TextAdNeedsAHeadlineAndClearsTheFormButKeepsTheColour) {
  std::vector<AdItem> ads;
  std::string title = "   ", body = "Details stay";
  EXPECT_FALSE(add_text_ad(ads, title, body, Rgb{1, 2, 3}));
  EXPECT_TRUE(ads.empty());
  EXPECT_EQ(body, "Details stay");

  title = "  Youth camp ";
  body = " Sign up today\n";
  EXPECT_TRUE(add_text_ad(ads, title, body, Rgb{40, 90, 150}));
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_EQ(ads[0], AdItem::text("Youth camp", "Sign up today", Rgb{40, 90, 150}));
  EXPECT_TRUE(title.empty());
  EXPECT_TRUE(body.empty());
}

TEST(BreakAds, FilesBecomePictureOrVideoAdsOnly) {
  EXPECT_EQ(ad_from_file("/p/cross.JPG"), AdItem::image("/p/cross.JPG"));
  EXPECT_EQ(ad_from_file("/v/intro.mov"), AdItem::video("/v/intro.mov"));
  EXPECT_FALSE(ad_from_file("/m/hymn.mp3"));
  EXPECT_FALSE(ad_from_file("/d/notes.txt"));
}

TEST(BreakMusic, AddedFilesJoinBothListsOnce) {
  Library library;
  library.media.push_back(MediaFile{"/m/b.mp3", MediaKind::Audio});
  add_music_files(library, {"/m/a.mp3", "/m/b.mp3", "/m/a.mp3"});
  EXPECT_EQ(library.playlist, (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
  ASSERT_EQ(library.media.size(), 2u);
  EXPECT_EQ(library.media[1], (MediaFile{"/m/a.mp3", MediaKind::Audio}));
  add_music_files(library, {"/m/b.mp3"});  // already in both
  EXPECT_EQ(library.playlist.size(), 2u);
  EXPECT_EQ(library.media.size(), 2u);
}

TEST(BreakMusic, RemovingARowKeepsTheMarkOnThePlayingTrackOrTakesItAway) {
  struct Case {
    std::optional<size_t> track;
    size_t remove;
    std::optional<size_t> marked;  // the row with "♪" afterwards
    std::optional<size_t> next;    // the row played when the removed track's sound ends
  };
  // The list is a, b, c, d; while a track is marked, the next played is (marked + 1) mod size.
  const Case cases[] = {
      {2, 0, 1, {}},   // c still marked; d next
      {2, 3, 2, {}},   // after the playing row: unchanged
      {2, 2, {}, 2},   // the playing track itself: no row is marked; d (now row 2) comes next
      {3, 3, {}, 0},   // the last row: the list starts over
      {0, 0, {}, 0},   // the first row: the old second row comes next
      {{}, 1, {}, {}}, // no music: nothing to follow
      {1, 9, 1, {}},   // no such row
  };
  for (const Case& c : cases) {
    std::vector<std::string> playlist = {"a", "b", "c", "d"};
    std::optional<size_t> track = c.track;
    std::optional<size_t> next;
    remove_playlist_entry(playlist, track, next, c.remove);
    EXPECT_EQ(track, c.marked) << "track " << c.track.value_or(99) << " remove " << c.remove;
    EXPECT_EQ(next, c.next) << "track " << c.track.value_or(99) << " remove " << c.remove;
  }
  // A removal before the waiting row moves it up with the list.
  std::vector<std::string> playlist = {"a", "b", "c"};
  std::optional<size_t> track;
  std::optional<size_t> next = 2;
  remove_playlist_entry(playlist, track, next, 0);
  EXPECT_EQ(next, 1u);
}

TEST(MediaItems, SlidesOfPicturesAndVideos) {
  const Slide picture = media_slide(MediaFile{"/p/sunrise.png", MediaKind::Image});
  EXPECT_EQ(picture.kind, SlideKind::Media);
  EXPECT_EQ(picture.label, "sunrise.png");
  EXPECT_TRUE(picture.text.empty());
  EXPECT_EQ(picture.media, MediaRef::image("/p/sunrise.png"));
  const Slide video = media_slide(MediaFile{"/v/welcome.mp4", MediaKind::Video});
  EXPECT_EQ(video.media, MediaRef::video("/v/welcome.mp4", true, false));
}

TEST(MediaItems, PlayNowUsesTheFirstPlaceOrAppendsOnce) {
  std::vector<std::string> playlist = {"/a.mp3", "/b.mp3", "/a.mp3"};
  EXPECT_EQ(playlist_position(playlist, "/a.mp3"), 0u);
  EXPECT_EQ(playlist_position(playlist, "/b.mp3"), 1u);
  EXPECT_EQ(playlist_position(playlist, "/c.mp3"), 3u);
  EXPECT_EQ(playlist_position(playlist, "/c.mp3"), 3u);
  EXPECT_EQ(playlist.size(), 4u);
  EXPECT_EQ(kBackgroundColors[1], (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace vesperine::test
