// File choosers: zenity's command line and answer, the worker that waits for it (with a
// stand-in command), and what each chooser's answer does to a headless App.
#include "ui_library/file_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "support/temp_dir.h"
#include "ui_library/file_dialogs.h"

namespace vesperine::test {
namespace {

TEST(Zenity, Arguments) {
  // Each letter of an extension becomes a pair in both cases, so mp3 turns into [mM][pP]3 and also
  // matches .MP3. The newline separator replaces zenity's default "|", which may well occur in a
  // file name.
  EXPECT_EQ(zenity_arguments({FileDialogRequest::Kind::SeveralFiles, "Add music files", "Music", {"mp3", "m4a"}}),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Add music files", "--multiple",
                                      "--separator=\n", "--file-filter=Music | *.[mM][pP]3 *.[mM]4[aA]"}));
  // With no extensions there is no --file-filter argument at all.
  EXPECT_EQ(zenity_arguments({FileDialogRequest::Kind::Folder, "Choose the recording folder", "", {}}),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Choose the recording folder",
                                      "--directory"}));
}

TEST(Zenity, Answers) {
  using Outcome = FileDialogAnswer::Outcome;
  // Only newlines divide the paths, so the space and the "|" stay in their names, and the closing
  // newline adds no empty path.
  const FileDialogAnswer two = zenity_answer(true, 0, "/m/a b.mp3\n/m/c|d.mp3\n");
  EXPECT_EQ(two.outcome, Outcome::Chosen);
  EXPECT_EQ(two.paths, (std::vector<std::string>{"/m/a b.mp3", "/m/c|d.mp3"}));
  EXPECT_EQ(zenity_answer(true, 1, "").outcome, Outcome::Cancelled);
  // Success with a blank answer names no file, so it counts as cancelled just like exit code 1.
  // Other codes, such as 5 below, are failures.
  EXPECT_EQ(zenity_answer(true, 0, "\n").outcome, Outcome::Cancelled);
  EXPECT_EQ(zenity_answer(true, 5, "").outcome, Outcome::Failed);
  // A false first argument means failure, whatever the code and output say.
  EXPECT_EQ(zenity_answer(false, 0, "/x").outcome, Outcome::Failed);
}

// Gives up after 10 seconds with nullopt, so a worker that never answers fails the test instead of
// hanging it.
std::optional<FileDialogAnswer> wait_answer(FileDialog& dialog) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (auto answer = dialog.poll()) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

TEST(FileDialogRun, TheAnswerArrivesWithoutWaitingOnTheCaller) {
  // The 0.2 second sleep keeps the command running past the first poll, which must return empty at
  // once instead of waiting.
  auto dialog = FileDialog::open({"/bin/sh", "-c", "sleep 0.2; printf '/p/one.png\\n'"});
  EXPECT_FALSE(dialog->poll());  // still open
  const auto answer = wait_answer(*dialog);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, FileDialogAnswer::Outcome::Chosen);
  EXPECT_EQ(answer->paths, std::vector<std::string>{"/p/one.png"});
  EXPECT_TRUE(dialog->poll());  // the answer stays until the dialog is dropped
}

TEST(FileDialogRun, MissingProgramIsAFailureWithAReason) {
  auto dialog = FileDialog::open({"/nonexistent/zenity"});
  const auto answer = wait_answer(*dialog);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, FileDialogAnswer::Outcome::Failed);
  EXPECT_FALSE(answer->error.empty());
}

TEST(FileDialogRun, DroppingAnOpenDialogClosesIt) {
  const auto start = std::chrono::steady_clock::now();
  {
    auto dialog = FileDialog::open({"/bin/sleep", "30"});
    // Gives the command time to start, so that a running process is what gets closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The command would run for 30 seconds. A destructor that waited for it to end by itself would
  // go past this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Each test gets its own App here. Members are destroyed in reverse order, so dir must stay
// declared before app for the App to go before its directory.
class DialogOnAppTest : public testing::Test {
 protected:
  void SetUp() override { app = App::create_headless(LaunchOptions{}, (dir / "config").string()); }
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(DialogOnAppTest, AnsweredChooserIsUsedOnceAndThenGone) {
  // Emptied so that the count below comes from the chooser alone.
  app->library.media.clear();
  app->file_dialog = PendingDialog{DialogPurpose::AddMedia,
                                   FileDialog::open({"/bin/sh", "-c", "printf '/p/a.png\\n/d/notes.txt\\n'"})};
  EXPECT_TRUE(file_dialog_open(*app));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // finish_file_dialog is called again and again, as the answer comes at a time of its own. Until
  // then the dialog stays pending; once it is used, file_dialog is empty and the loop ends.
  while (app->file_dialog && std::chrono::steady_clock::now() < until) {
    finish_file_dialog(*app);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(file_dialog_open(*app));
  // Two paths were chosen, but notes.txt is not a media file and is left out.
  ASSERT_EQ(app->library.media.size(), 1u);
  EXPECT_EQ(app->library.media[0], (MediaFile{"/p/a.png", MediaKind::Image}));
}

TEST_F(DialogOnAppTest, OnlyOneChooserAtATime) {
  app->file_dialog = PendingDialog{DialogPurpose::BreakMusic, FileDialog::open({"/bin/sleep", "30"})};
  // Must leave the pending chooser alone: had it been replaced, the purpose would now be AddMedia.
  open_file_dialog(*app, DialogPurpose::AddMedia);
  EXPECT_EQ(app->file_dialog->purpose, DialogPurpose::BreakMusic);
}

TEST_F(DialogOnAppTest, EachPurposeUsesItsPaths) {
  const size_t ads = app->engine->snapshot().brk.ads.size();
  use_dialog_paths(*app, DialogPurpose::BreakAd, {"/m/hymn.mp3"});  // a sound is no ad
  EXPECT_EQ(app->engine->snapshot().brk.ads.size(), ads);
  // The extension is recognised in capitals, and the path keeps its spelling.
  use_dialog_paths(*app, DialogPurpose::BreakAd, {"/v/intro.MOV"});
  ASSERT_EQ(app->engine->snapshot().brk.ads.size(), ads + 1);
  EXPECT_EQ(app->engine->snapshot().brk.ads.back(), AdItem::video("/v/intro.MOV"));

  use_dialog_paths(*app, DialogPurpose::BreakMusic, {"/m/a.mp3"});
  EXPECT_EQ(app->library.playlist.back(), "/m/a.mp3");

  // A file name can hold any bytes. \xE9 on its own is not valid UTF-8, so it becomes U+FFFD, the
  // three bytes EF BF BD.
  use_dialog_paths(*app, DialogPurpose::RecordFolder, {"/rec/caf\xE9"});
  EXPECT_EQ(app->settings.record_dir, "/rec/caf\xEF\xBF\xBD");  // invalid bytes replaced

  // Writes verses GEN 1:1 to 1:100. Nothing in the text says ABC, so that abbreviation has to come
  // from the file name.
  write_file(dir / "eng-abc_vpl.txt", [] {
    std::string t;
    for (int i = 1; i <= 100; ++i) t += "GEN 1:" + std::to_string(i) + " text\n";
    return t;
  }());
  // Hits from before the new Bible was added must not outlive it.
  app->search_hits = {1, 2, 3};
  use_dialog_paths(*app, DialogPurpose::BibleFile, {(dir / "eng-abc_vpl.txt").string()});
  EXPECT_EQ(app->bible_status, "Added ABC with 100 verses");
  EXPECT_EQ(app->bibles.back().abbr(), "ABC");
  EXPECT_TRUE(app->search_hits.empty());
  // The file has to be in the App's own bibles folder under its old name.
  EXPECT_TRUE(std::filesystem::exists(dir / "config/bibles/eng-abc_vpl.txt"));
}

}  // namespace
}  // namespace vesperine::test
