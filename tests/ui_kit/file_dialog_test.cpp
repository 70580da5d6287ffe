// File choosers: zenity's command line and answer, and the worker that waits for it (with a
// stand-in command).
#include "ui_kit/file_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"


namespace vesperine::test {
namespace {

// Each letter of an extension becomes a pair of both cases and digits stay, so mp3 turns into
// *.[mM][pP]3. The folder request has no extensions and gets no filter.
TEST(Zenity, Arguments) {
  EXPECT_EQ(zenity_arguments({FileDialogRequest::Kind::SeveralFiles, "Add music files", "Music", {"mp3", "m4a"}}),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Add music files", "--multiple",
                                      "--separator=\n", "--file-filter=Music | *.[mM][pP]3 *.[mM]4[aA]"}));
  EXPECT_EQ(zenity_arguments({FileDialogRequest::Kind::Folder, "Choose the recording folder", "", {}}),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Choose the recording folder",
                                      "--directory"}));
}

// Answers are split at newlines alone, so spaces and bars stay inside a path. Exit code 1, or code
// 0 with no path, counts as cancelled; code 5 is a failure, and so is a false first argument even
// when a path was printed.
TEST(Zenity, Answers) {
  using Outcome = FileDialogAnswer::Outcome;
  const FileDialogAnswer two = zenity_answer(true, 0, "/m/a b.mp3\n/m/c|d.mp3\n");
  EXPECT_EQ(two.outcome, Outcome::Chosen);
  EXPECT_EQ(two.paths, (std::vector<std::string>{"/m/a b.mp3", "/m/c|d.mp3"}));
  EXPECT_EQ(zenity_answer(true, 1, "").outcome, Outcome::Cancelled);
  EXPECT_EQ(zenity_answer(true, 0, "\n").outcome, Outcome::Cancelled);
  EXPECT_EQ(zenity_answer(true, 5, "").outcome, Outcome::Failed);
  EXPECT_EQ(zenity_answer(false, 0, "/x").outcome, Outcome::Failed);
}

// Polls every 5 ms and gives up after a minute with nullopt, so a dialog that never answers fails
// the test instead of hanging it.
std::optional<FileDialogAnswer> wait_answer(FileDialog& dialog) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (auto answer = dialog.poll()) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

// The shell gets the path of the chosen file as $0 and loops until that file exists, at most 6000
// rounds of 0.01 s. The first poll therefore has to come before write_file, which lets the script
// print its answer.
TEST(FileDialogRun, TheAnswerArrivesWithoutWaitingOnTheCaller) {
  TempDir dir;
  const std::string chosen = (dir / "chosen").string();
  // The chooser answers once the test has made its choice (or after a minute).
  auto dialog = FileDialog::open({"/bin/sh", "-c",
                                  "i=0; while [ ! -e \"$0\" ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done; "
                                  "printf '/p/one.png\\n'",
                                  chosen});
  EXPECT_FALSE(dialog->poll());  // still open
  write_file(chosen, "");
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

// The clock starts outside the block so that the dialog's destructor is timed too. Waiting for the
// command to end by itself would take 30 seconds, well over the limit of 10.
TEST(FileDialogRun, DroppingAnOpenDialogClosesIt) {
  const auto start = std::chrono::steady_clock::now();
  {
    auto dialog = FileDialog::open({"/bin/sleep", "30"});
    // Gives the command time to start, so that a running one is dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace vesperine::test
