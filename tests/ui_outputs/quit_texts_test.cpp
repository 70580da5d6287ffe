// What the window says while Vesperine quits, and the close question asked while the stream's
// end is still sent.
#include "ui_outputs/quit_texts.h"

#include <gtest/gtest.h>

#include "ui_outputs/central_texts.h"

namespace vesperine::test {
namespace {

// Pins the words shown around quitting, as tables of inputs and exact strings. given_up_lines
// matches seconds and names by index and skips each destination listed as failed;
// end_question_texts picks the heading, hint and two button labels from the state flags. Both get
// plain values, so no stream has to run.
TEST(QuitTexts, QuitNowNamesWhatItGaveUp) {
  const std::vector<std::string> names = {"YouTube", "Facebook", "Church site"};
  const struct {
    const char* name;
    // Unsent seconds, by the index of the name. 11.2 is told as 12 and 3.0 as 3, while 0.0 gets no
    // line beside them. With just 0.2 and 0.0 left, both names share one line without a number.
    std::vector<float> left;
    std::vector<uint32_t> failed;
    std::vector<std::string> lines;
  } cases[] = {
      {"each with seconds left, rounded up",
       {11.2f, 0.0f, 3.0f},
       {},
       {"Quit without sending the last 12 s to YouTube", "Quit without sending the last 3 s to Church site"}},
      {"a destination given up before is not named", {11.2f, 0.0f, 3.0f}, {0}, {"Quit without sending the last 3 s to Church site"}},
      {"only moments left: may have missed", {0.2f, 0.0f}, {2}, {"YouTube and Facebook may have missed the very end of the stream"}},
      {"every destination given up before", {}, {0, 1, 2}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(given_up_lines(c.left, names, c.failed), c.lines);
  }
}

TEST(QuitTexts, ClosingWhileTheEndIsSentAsksToQuitOnceItIsSent) {
  const struct {
    bool recording;
    const char* hint;
    const char* end;
    const char* keep;
  } cases[] = {{false, "Vesperine quits once it is sent.", "Quit", "Keep open"},
               {true, "Vesperine quits once it is sent. The recording is saved.", "Stop & quit", "Keep recording"}};
  for (const auto& c : cases) {
    const EndQuestionTexts texts = end_question_texts(EndQuestion::Quit, false, c.recording, true);
    // The texts are C strings: EXPECT_EQ would compare their addresses.
    EXPECT_STREQ(texts.heading, "Quit Vesperine while the end of the stream is sent?");
    EXPECT_STREQ(texts.hint, c.hint);
    EXPECT_STREQ(texts.end, c.end);
    EXPECT_STREQ(texts.keep, c.keep);
  }
  // Live again: the live question wins over an end still being sent.
  EXPECT_STREQ(end_question_texts(EndQuestion::Quit, true, false, true).heading,
               "End the live stream and quit Vesperine?");
}

}  // namespace
}  // namespace vesperine::test
