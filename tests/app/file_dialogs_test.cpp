// What each file chooser's answer does to a headless App.
#include "app/file_dialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app.h"
#include "ui_library/panel_jobs.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

class DialogOnAppTest : public testing::Test {
 protected:
  void SetUp() override { app = App::create_headless(LaunchOptions{}, (dir / "config").string()); }
  // Frames go on until the chosen Bible file's answer is taken (at most a minute).
  static bool bible_file_taken(App& app) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (bible_file_being_added(app) && std::chrono::steady_clock::now() < until) {
      finish_panel_jobs(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asks again instead of reporting the clock, so an answer taken just at the deadline still
    // counts.
    return !bible_file_being_added(app);
  }
  // Declared before app and so destroyed after it: the config folder's owner outlives the App
  // using it.
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(DialogOnAppTest, AnsweredChooserIsUsedOnceAndThenGone) {
  app->library.media.clear();
  // The command prints one path per line; of the two, only the image may reach the library, hence
  // the size of 1 below.
  app->file_dialog = PendingDialog{DialogPurpose::AddMedia,
                                   FileDialog::open({"/bin/sh", "-c", "printf '/p/a.png\\n/d/notes.txt\\n'"})};
  EXPECT_TRUE(file_dialog_open(*app));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (app->file_dialog && std::chrono::steady_clock::now() < until) {
    finish_file_dialog(*app);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(file_dialog_open(*app));
  ASSERT_EQ(app->library.media.size(), 1u);
  EXPECT_EQ(app->library.media[0], (MediaFile{"/p/a.png", MediaKind::Image}));
}

TEST_F(DialogOnAppTest, OnlyOneChooserAtATime) {
  // Sleeps far longer than the test needs, so this chooser is still unanswered when the second is
  // asked for.
  app->file_dialog = PendingDialog{DialogPurpose::BreakMusic, FileDialog::open({"/bin/sleep", "30"})};
  open_file_dialog(*app, DialogPurpose::AddMedia);
  EXPECT_EQ(app->file_dialog->purpose, DialogPurpose::BreakMusic);
}

TEST_F(DialogOnAppTest, EachPurposeUsesItsPaths) {
  const size_t ads = app->engine->snapshot().brk.ads.size();
  use_dialog_paths(*app, DialogPurpose::BreakAd, {"/m/hymn.mp3"});  // a sound is no ad
  EXPECT_EQ(app->engine->snapshot().brk.ads.size(), ads);
  use_dialog_paths(*app, DialogPurpose::BreakAd, {"/v/intro.MOV"});
  ASSERT_EQ(app->engine->snapshot().brk.ads.size(), ads + 1);
  EXPECT_EQ(app->engine->snapshot().brk.ads.back(), AdItem::video("/v/intro.MOV"));

  use_dialog_paths(*app, DialogPurpose::BreakMusic, {"/m/a.mp3"});
  EXPECT_EQ(app->library.playlist.back(), "/m/a.mp3");

  // E9 opens a three-byte UTF-8 sequence that never follows, so it becomes U+FFFD, the bytes EF BF
  // BD.
  use_dialog_paths(*app, DialogPurpose::RecordFolder, {"/rec/caf\xE9"});
  EXPECT_EQ(app->settings.record_dir, "/rec/caf\xEF\xBF\xBD");  // invalid bytes replaced

  write_file(dir / "eng-abc_vpl.txt", [] {
    std::string t;
    for (int i = 1; i <= 100; ++i) t += "GEN 1:" + std::to_string(i) + " text\n";
    return t;
  }());
  // Hits from before the new Bible; adding it must empty them.
  app->search_hits = {1, 2, 3};
  use_dialog_paths(*app, DialogPurpose::BibleFile, {(dir / "eng-abc_vpl.txt").string()});
  ASSERT_TRUE(bible_file_taken(*app));
  EXPECT_EQ(app->bible_status, "Added ABC with 100 verses");
  EXPECT_EQ(app->bibles.back().abbr(), "ABC");
  EXPECT_TRUE(app->search_hits.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "config/bibles/eng-abc_vpl.txt"));
}

// A chosen FIFO is read on a worker that refuses it: the frame that took the answer is not held
// up, and a frame soon after says why nothing was added.
TEST_F(DialogOnAppTest, AChosenFifoAsABibleHoldsNothingUp) {
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  const size_t bibles = app->bibles.size();
  // Run on another thread so that a blocking open of the FIFO, which has no writer, fails the test
  // instead of hanging it.
  auto chosen = std::async(std::launch::async, [&] {
    use_dialog_paths(*app, DialogPurpose::BibleFile, {(dir / "pipe.txt").string()});
  });
  if (chosen.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // A writer releases a reader stuck in open. Without this, the destructor of the std::async
    // future would wait for that thread forever. O_NONBLOCK makes the open fail at once if no
    // reader is there.
    const int writer = ::open((dir / "pipe.txt").c_str(), O_WRONLY | O_NONBLOCK);  // let it go
    if (writer >= 0) ::close(writer);
    FAIL() << "the frame waited on the FIFO";
  }
  ASSERT_TRUE(bible_file_taken(*app));
  EXPECT_EQ(app->bible_status,
            "Couldn't read the file: it isn't an ordinary file (it may be a folder, a device or a pipe)");
  EXPECT_EQ(app->bibles.size(), bibles);
}

}  // namespace
}  // namespace vesperine::test
