// The Bibles loading on a worker at start: what is asked of them meanwhile waits for them.
#include "app/bible_loading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/app.h"
#include "app/file_dialogs.h"
#include "support/temp_dir.h"
#include "ui_library/library_column.h"

namespace vesperine::test {
namespace {

class BibleLoadingTest : public testing::Test {
 protected:
  // The App's Bibles go back to a worker that hands them over once `open()` is called.
  void SetUp() override {
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
    // Shared ownership keeps the lambda copyable while the Bibles are still moved, not copied, out
    // of it.
    auto loaded = std::make_shared<std::vector<Bible>>(std::move(app->bibles));
    app->bibles.clear();
    start_loading_bibles(
        *app, [loaded, opened = gate.get_future().share()] {
          opened.wait();
          return std::move(*loaded);
        },
        {});
  }
  void TearDown() override {
    // Frees a worker still waiting at the gate when a test ends early. A promise can be set only
    // once, hence the flag.
    if (!opened) gate.set_value();
  }
  bool open_and_wait() {
    gate.set_value();
    opened = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bibles_loading(*app) && std::chrono::steady_clock::now() < until) {
      // The loaded Bibles are taken over here, on the test's own thread, so loading can't end
      // without these calls. The 30 seconds keep a stuck worker from hanging the test.
      finish_loading_bibles(*app);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !bibles_loading(*app);
  }

  TempDir dir;
  std::unique_ptr<App> app;
  std::promise<void> gate;
  bool opened = false;
};

TEST_F(BibleLoadingTest, TheFirstDeckIsMadeOnceTheBiblesAreHereWithoutGoingOnAir) {
  app->deck = Deck{};
  const auto air = app->engine->snapshot().outputs[0].slide;
  show_bible_passage(*app, 42, 3, 16, std::nullopt, false);  // as at start
  EXPECT_TRUE(app->deck.slides.empty());
  EXPECT_TRUE(app->toasts.empty());  // not "chapter missing"

  ASSERT_TRUE(open_and_wait());
  EXPECT_EQ(app->deck.title, "John 3 · WEB");
  // Verse 16 is slide index 15. It is selected but not live, and the output keeps the slide it
  // had.
  EXPECT_EQ(app->deck.selected, 15u);
  EXPECT_FALSE(app->deck.live);
  EXPECT_EQ(app->engine->snapshot().outputs[0].slide, air);
  EXPECT_TRUE(app->recent_references.empty());
}

TEST_F(BibleLoadingTest, ABibleFileAddedWhileTheyLoadIsKeptBehindThem) {
  std::string text;
  // One line per verse, 100 in all, matching the count in the status below.
  for (int i = 1; i <= 100; ++i) text += "GEN 1:" + std::to_string(i) + " text\n";
  write_file(dir / "eng-abc_vpl.txt", text);
  use_dialog_paths(*app, DialogPurpose::BibleFile, {(dir / "eng-abc_vpl.txt").string()});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (bible_file_being_added(*app) && std::chrono::steady_clock::now() < until) {
    finish_adding_bible_file(*app);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(app->bible_status, "Added ABC with 100 verses");

  ASSERT_TRUE(open_and_wait());
  std::vector<std::string> codes;
  for (const Bible& b : app->bibles) codes.push_back(b.abbr());
  // The added file was ready first, yet it comes after the Bibles that were still loading.
  EXPECT_EQ(codes, (std::vector<std::string>{"WEB", "KJV", "ABC"}));
}

}  // namespace
}  // namespace vesperine::test
