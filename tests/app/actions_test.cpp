// The operator actions on a headless application (no window, no threads).
#include "app/actions.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

// Each test gets its own App with its settings in a fresh temporary folder, so saves and imports
// don't carry over from one test to the next.
class ActionsTest : public testing::Test {
 protected:
  void SetUp() override {
    LaunchOptions options;
    app = App::create_headless(options, (dir / "config").string());
  }
  Slide text_slide(const std::string& text) {
    Slide slide;
    slide.kind = SlideKind::Lyrics;
    slide.text = text;
    return slide;
  }
  // Declared before `app`, so it is destroyed after it and the folder outlasts the application
  // using it.
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(ActionsTest, StartsWithTheWelcomeSlideOnBothOutputs) {
  const LiveState live = app->engine->snapshot();
  for (const OutputLive& out : live.outputs) {
    // ASSERT rather than EXPECT, because the next lines dereference the slide.
    ASSERT_TRUE(out.slide);
    EXPECT_EQ(out.slide->kind, SlideKind::Title);
    EXPECT_EQ(out.slide->text, "Welcome to Grace Community Church\nWe're glad you're here");
  }
  EXPECT_EQ(live.canvas, (std::array<uint32_t, 2>{1280, 720}));
}

TEST_F(ActionsTest, StepSlideClampsAndStartsFromLiveThenSelected) {
  // Replaces the deck the application starts with, so that the first step meets no slides at all.
  app->deck = Deck{};
  step_slide(*app, +1);  // empty deck: nothing
  EXPECT_FALSE(app->deck.live);
  app->deck.slides = {text_slide("one"), text_slide("two"), text_slide("three")};
  step_slide(*app, -1);  // nothing live or selected: the first slide
  EXPECT_EQ(app->deck.live, 0u);
  // Index 2 is the last of three slides, so a step forward has nowhere to go.
  app->deck.live = 2;
  step_slide(*app, +1);  // past the end: the last slide again
  EXPECT_EQ(app->deck.live, 2u);
  EXPECT_EQ(app->deck.selected, 2u);
  EXPECT_TRUE(app->deck.scroll_to_selected);
  // The step must reach the engine's output too, not only the deck's own index.
  EXPECT_EQ(app->engine->snapshot().outputs[0].slide->text, "three");
  // With nothing live, the step counts from the selected slide: 1 - 1 gives 0.
  app->deck.live.reset();
  app->deck.selected = 1;
  step_slide(*app, -1);
  EXPECT_EQ(app->deck.live, 0u);
}

TEST_F(ActionsTest, ImportAddsKnownKindsOnceAndSaysHowMany) {
  const size_t before = app->library.media.size();
  // Of four paths, the text file is of no known kind and the second hymn is a repeat, which leaves
  // two. The picture comes last and also shows that an upper-case extension is recognised.
  import_files(*app, {"/music/hymn.mp3", "/notes/readme.txt", "/music/hymn.mp3", "/pics/cross.JPG"});
  ASSERT_EQ(app->library.media.size(), before + 2);
  EXPECT_EQ(app->library.media.back().kind, MediaKind::Image);
  ASSERT_FALSE(app->toasts.empty());
  EXPECT_EQ(app->toasts.back().text, "Added 2 files to Media");
  const size_t toasts = app->toasts.size();
  import_files(*app, {"/notes/readme.txt"});
  EXPECT_EQ(app->toasts.size(), toasts);  // nothing added: no toast
}

TEST_F(ActionsTest, PlayMusicWrapsTheTrackAndSaysFfmpegIsMissing) {
  app->library.playlist = {"a.mp3", "b.mp3", "c.mp3"};
  app->ffmpeg.reset();
  play_music(*app, 5);
  // 5 wraps to 2 in a playlist of three. The track is chosen even though nothing can play.
  EXPECT_EQ(app->music_track, 2u);
  ASSERT_FALSE(app->toasts.empty());
  EXPECT_EQ(app->toasts.back().text, "Music needs FFmpeg to play. Open Stream setup to add it.");
  EXPECT_TRUE(app->toasts.back().error);
}

TEST_F(ActionsTest, JobsWithoutFfmpegOrDestinationsOpenSetupWhereItCanBeFixed) {
  // Without FFmpeg, both jobs must open the setup window; it is closed in between so that the
  // second check can't pass on the first one's result.
  app->ffmpeg.reset();
  go_live(*app);
  EXPECT_TRUE(app->setup_open);
  EXPECT_EQ(app->setup_tab, SetupTab::QualityFfmpeg);
  EXPECT_FALSE(app->stream);
  app->setup_open = false;
  start_recording(*app);
  EXPECT_TRUE(app->setup_open);
  EXPECT_EQ(app->toasts.back().text, "Recording needs FFmpeg. Open Stream setup to add it.");

  // With FFmpeg present, the missing destinations become the reason, and setup opens on another
  // tab.
  app->ffmpeg = FfmpegInfo{};
  app->ffmpeg->path = "/usr/bin/ffmpeg";
  app->settings.destinations.clear();
  app->setup_open = false;
  go_live(*app);
  EXPECT_EQ(app->toasts.back().text, "Add a destination and paste its stream key first.");
  EXPECT_EQ(app->setup_tab, SetupTab::WhereToStream);
  // A destination left out for its key: the toast says which and why.
  Destination spaced;
  spaced.name = "Church site";
  spaced.server = "rtmp://a.example/live";
  spaced.key = "abcd efgh";
  // Copies the faulty key but is switched off, so the toast must name only the other destination.
  Destination switched_off = spaced;
  switched_off.name = "Old site";
  switched_off.enabled = false;
  app->settings.destinations = {spaced, switched_off};
  go_live(*app);
  EXPECT_FALSE(app->stream);
  EXPECT_EQ(app->toasts.back().text,
            "Can't go live: Church site (its stream key has a space in it). Fix it in Stream setup.");
  end_live(*app);  // also when nothing runs
  EXPECT_EQ(app->toasts.back().text, "The live stream has ended");
  EXPECT_FALSE(app->engine->snapshot().is_live);
}

TEST_F(ActionsTest, RecordingFolderUnderAFileIsReported) {
  app->ffmpeg = FfmpegInfo{};
  // A plain file stands where a parent folder is needed, so the recording folder can't be created.
  write_file(dir / "file", "x");
  app->settings.record_dir = (dir / "file/recordings").string();
  start_recording(*app);
  EXPECT_FALSE(app->recording);
  EXPECT_TRUE(app->toasts.back().text.starts_with("Can't use the recording folder: "));
}

TEST(RecordingNames, ASecondRecordingOfTheSameSecondGetsItsOwnFile) {
  TempDir dir;
  const std::string first = recording_file_path(dir.path().string(), "2026-12-20 10-30-00");
  EXPECT_EQ(first, (dir / "Service 2026-12-20 10-30-00.mp4").string());
  // The first name has to exist on disk before the second call, or the same path would be free
  // again.
  write_file(first, "");
  EXPECT_EQ(recording_file_path(dir.path().string(), "2026-12-20 10-30-00"),
            (dir / "Service 2026-12-20 10-30-00 (2).mp4").string());
}

// Saves run on the saver's worker; the update takes their outcomes frame by frame.
void save_and_show(App& app) {
  save_now(app);
  // The outcome is there to show only after the worker has finished, so the wait must come between
  // saving and showing.
  app.saver->wait_until_idle();
  show_save_outcomes(app);
}

size_t error_toasts(const App& app) {
  // Counts error toasts alone, so other messages don't disturb the totals.
  return static_cast<size_t>(std::count_if(app.toasts.begin(), app.toasts.end(), [](const Toast& t) { return t.error; }));
}

TEST_F(ActionsTest, SaveNowWritesOffTheUiThreadUnlessFresh) {
  save_now(*app);
  // Closing the window waits for the save in progress.
  app->on_exit();
  EXPECT_TRUE(std::filesystem::exists(dir / "config/vesperine.json"));

  TempDir third;
  LaunchOptions fresh;
  fresh.fresh = true;
  auto fresh_app = App::create_headless(fresh, (third / "config").string());
  // A fresh start must neither write the file nor move the time of the last save.
  const double before = fresh_app->last_save;
  save_now(*fresh_app);
  EXPECT_FALSE(std::filesystem::exists(third / "config/vesperine.json"));
  EXPECT_EQ(fresh_app->last_save, before);
}

TEST_F(ActionsTest, FailedSavesAreToldOnceUntilASaveWorksAgain) {
  // A file where the settings folder should be: every save fails.
  TempDir other;
  write_file(other / "config", "not a folder");
  auto blocked = App::create_headless(LaunchOptions{}, (other / "config").string());
  save_and_show(*blocked);
  save_and_show(*blocked);
  // Two failed saves in a row, but only the first is reported.
  ASSERT_EQ(error_toasts(*blocked), 1u);
  EXPECT_TRUE(blocked->toasts.back().text.starts_with(
      "Vesperine couldn't save your songs and settings because its folder " + (other / "config").string() +
      " is missing or isn't a folder."));

  // With the blocking file gone, the next save creates the folder and succeeds. That adds no error
  // toast but lets a later failure be reported again.
  std::filesystem::remove(other / "config");
  save_and_show(*blocked);
  EXPECT_TRUE(std::filesystem::exists(other / "config/vesperine.json"));
  EXPECT_EQ(error_toasts(*blocked), 1u);

  // `config` is now a folder with a saved file in it, so it takes `remove_all` to put a plain file
  // back in its place.
  std::filesystem::remove_all(other / "config");
  write_file(other / "config", "not a folder");
  save_and_show(*blocked);
  // One toast for each run of failures: the first before the working save, the second after it.
  EXPECT_EQ(error_toasts(*blocked), 2u);
}

}  // namespace
}  // namespace vesperine::test
