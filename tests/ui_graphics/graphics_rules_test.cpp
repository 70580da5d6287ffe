/*
 * Checks the rules behind the on-air graphics: shortening and trimming text, stepping through a
 * caption script, summaries, notices about items left out on an output, and reading a picture
 * chooser's answer. The edit tests follow a change along its path: GraphicsFrame::from copies a
 * LiveState, the test alters the copy, graphics_edit_for compares the two and returns an edit only
 * for a difference or a request, and the engine applies it. The chooser's results are built by
 * hand instead of by running it.
 */
#include "ui_graphics/graphics_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"

namespace vesperine::test {
namespace {

TEST(GraphicsRules, FirstLineEllipsis) {
  const std::string sixty_e(60, 'e');
  std::string sixty_letters;  // 60 two-byte letters
  // These 60 letters take 120 bytes in UTF-8, so a limit counted in bytes would cut the string
  // where the table expects it whole.
  for (int i = 0; i < 60; ++i) sixty_letters += "\u00E9";
  struct Case {
    std::string text;
    size_t n;
    std::string expected;
  } cases[] = {
      {"Sunday Service", 60, "Sunday Service"},
      {"\n  \r\n  Second line  \r\nthird", 60, "Second line"},
      {"", 60, ""},
      {" \n\t\n", 60, ""},
      {sixty_e, 60, sixty_e},
      {sixty_e + "f", 60, sixty_e + "\u2026"},
      {sixty_letters, 60, sixty_letters},
      {sixty_letters + "\u00E9", 60, sixty_letters + "\u2026"},
      {"\n" + std::string(70, 'x'), 60, std::string(60, 'x') + "\u2026"},
  };
  // The ellipsis comes on top of the limit: 61 letters become 60 and the ellipsis. Blank lines at
  // the start are skipped, and further lines that are left out add no ellipsis, as "Second line"
  // shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(first_line_ellipsis(c.text, c.n), c.expected);
  }
}

TEST(GraphicsRules, ScriptLinesAndTheNextLineRule) {
  // Each line is trimmed, which also removes the carriage return, and lines left empty are
  // dropped, so a script of blank lines has none.
  EXPECT_EQ(caption_script_lines("A\r\n\n  B  \nC"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(caption_script_lines(" \n\r\n").empty());

  const std::vector<std::string> lines{"A", "B", "C"};
  size_t pos = 0;
  std::vector<std::string> sent;
  for (int press = 0; press < 4; ++press) {
    // The step returns the line to send and the position after it. Positions go 0, 1, 2, 3; at 3,
    // the number of lines, the last line is sent again and the position stays.
    const ScriptStep step = next_script_line(lines, pos);
    ASSERT_TRUE(step.line);
    sent.push_back(*step.line);
    pos = step.position;
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"A", "B", "C", "C"}));
  EXPECT_EQ(pos, 3u);

  // The script shrank below the position: its last line goes next.
  const ScriptStep shrunk = next_script_line({"only"}, 5);
  EXPECT_EQ(shrunk.line, "only");
  // Position 5 is brought back to the script's length, so lines added later go out next.
  EXPECT_EQ(shrunk.position, 1u);
  // No lines: nothing is sent and the position stays.
  const ScriptStep none = next_script_line({}, 2);
  EXPECT_FALSE(none.line);
  EXPECT_EQ(none.position, 2u);
}

TEST(GraphicsRules, SavePersonTrimsAndKeepsOneCopy) {
  std::vector<Person> people;
  EXPECT_TRUE(save_person(people, "Ann ", " Elder"));
  // Equal to the first entry once both are trimmed, so the list is left alone and the result is
  // false.
  EXPECT_FALSE(save_person(people, "Ann", "Elder"));
  // A name of spaces alone is empty after trimming and is refused even with a title.
  EXPECT_FALSE(save_person(people, "   ", "Elder"));
  EXPECT_TRUE(save_person(people, "Ann", ""));  // another title is another entry
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0], (Person{"Ann", "Elder"}));
  EXPECT_EQ(people[1], (Person{"Ann", ""}));
}

TEST(GraphicsRules, CaptionInput) {
  EXPECT_EQ(caption_line_from_input("  Amen  "), "Amen");
  // Blank input gives no line at all instead of an empty one, so it cannot be sent as a caption.
  EXPECT_FALSE(caption_line_from_input("    "));
  EXPECT_FALSE(caption_line_from_input(""));
}

TEST(GraphicsRules, Summaries) {
  LowerThird lt;
  lt.name = "Ann";
  lt.title = "Elder";
  EXPECT_EQ(lower_third_summary(lt), "Ann \u00B7 Elder");
  lt.title.clear();
  // Without a title the separator goes too.
  EXPECT_EQ(lower_third_summary(lt), "Ann");

  Caption caption;
  EXPECT_EQ(captions_summary(caption, 0), "Type live captions");
  EXPECT_EQ(captions_summary(caption, 3), "3 lines ready in the prepared script");
  caption.lines = {"first", "last line"};
  // Lines already sent count only while the caption is visible; until then the summary speaks of
  // the prepared script.
  EXPECT_EQ(captions_summary(caption, 3), "3 lines ready in the prepared script");  // hidden
  caption.show.visible = true;
  EXPECT_EQ(captions_summary(caption, 3), "last line");

  LogoBug logo;
  logo.text = "Grace";
  EXPECT_EQ(logo_summary(logo), "Grace");
  logo.image = "/pictures/church logo.png";
  // The picture takes precedence over the text, and only the last part of its path is shown.
  EXPECT_EQ(logo_summary(logo), "church logo.png");
}

// An item on air but left out, or cut, on an output it is placed on is told by output name;
// a hidden item, or an output it is not placed on, says nothing.
TEST(GraphicsRules, WhatIsNotShownWholeIsToldByOutput) {
  const WaitingTexts none;
  const WaitingTexts lower_waits{.lower_third = true};
  const WaitingTexts captions_wait{.captions = true};
  const WaitingTexts cut{.captions_cut = true};
  // The first entry of `outputs` is the screen and the second the stream. The last two columns are
  // the expected notices, where {} means none. A cut caption has a text but is not waiting,
  // because part of it is on air.
  struct Case {
    const char* name;
    bool visible;
    Where place;
    OutputsWaiting outputs;
    NotShownWhole lower_third;
    NotShownWhole captions;
  } cases[] = {
      {"shown whole", true, Where::both(), {none, none}, {}, {}},
      {"lower third waits on the screen", true, Where::both(), {lower_waits, none},
       {true, "Waiting for room on Screen"}, {}},
      {"...on both", true, Where::both(), {lower_waits, lower_waits},
       {true, "Waiting for room on Screen and Stream"}, {}},
      {"...not placed on the screen", true, Where::stream_only(), {lower_waits, none}, {}, {}},
      {"hidden", false, Where::both(), {lower_waits, captions_wait}, {}, {}},
      {"captions wait on the stream", true, Where::both(), {none, captions_wait}, {},
       {true, "Waiting for room on Stream"}},
      {"a caption cut on the screen", true, Where::both(), {cut, none}, {},
       {false, "Too long to show whole: only its end is on Screen"}},
  };
  // Both items get the row's visibility and place, so each row also checks that trouble with one
  // item gives no notice for the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LowerThird lower_third;
    lower_third.show = Showable{c.visible, 0.0};
    lower_third.place = c.place;
    Caption caption;
    caption.show = Showable{c.visible, 0.0};
    caption.place = c.place;
    caption.lines = {"Amen"};
    const NotShownWhole lower = lower_third_not_shown(lower_third, c.outputs);
    EXPECT_EQ(lower.waiting, c.lower_third.waiting);
    EXPECT_EQ(lower.text, c.lower_third.text);
    const NotShownWhole captions = captions_not_shown(caption, c.outputs);
    EXPECT_EQ(captions.waiting, c.captions.waiting);
    EXPECT_EQ(captions.text, c.captions.text);
  }
}

TEST(GraphicsRules, AnEditIsSentOnlyForAChangeOrARequest) {
  const LiveState live;
  GraphicsFrame frame = GraphicsFrame::from(live);
  // An unaltered copy gives no edit, so a tab that is merely open sends nothing.
  EXPECT_FALSE(graphics_edit_for(live, frame));

  frame.lower_third.name = "Ann";
  auto edit = graphics_edit_for(live, frame);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->lower_third.name, "Ann");
  // Changing the content must not put the item on air or take it off.
  EXPECT_FALSE(edit->toggle_lower_third);

  GraphicsFrame toggle = GraphicsFrame::from(live);
  toggle.toggle_ticker = true;
  // A request is sent even though the content equals the live state.
  ASSERT_TRUE(graphics_edit_for(live, toggle));
  EXPECT_TRUE(graphics_edit_for(live, toggle)->toggle_ticker);

  GraphicsFrame line = GraphicsFrame::from(live);
  line.new_line = "Amen";
  EXPECT_EQ(graphics_edit_for(live, line)->new_line, "Amen");

  GraphicsFrame clear = GraphicsFrame::from(live);
  clear.clear_captions = true;
  EXPECT_TRUE(graphics_edit_for(live, clear)->clear_captions);

  // Where an item shows is content too.
  GraphicsFrame place = GraphicsFrame::from(live);
  // Flipped rather than set, so it is a change whatever the default is.
  place.logo.place.screen = !place.logo.place.screen;
  EXPECT_TRUE(graphics_edit_for(live, place));
}

TEST(GraphicsRules, EngineKeepsOnAirStateAgainstAStaleCopy) {
  // The tab's copy was taken while the lower third was hidden; meanwhile it went on air.
  LiveState live;
  GraphicsFrame frame = GraphicsFrame::from(live);
  // The clock is passed in and stays at 5.0, which makes the start time checked below exact.
  auto engine = Engine::create(live, {}, [] { return 5.0; });
  // An edit carries content as well as requests, so the content is copied from the live state and
  // the toggle is the only thing this edit changes.
  GraphicsEdit show;
  show.lower_third = live.lower_third;
  show.title = live.title;
  show.caption = live.caption;
  show.ticker = live.ticker;
  show.logo = live.logo;
  show.toggle_lower_third = true;
  engine->apply_graphics_edit(show);
  frame.lower_third.name = "Ann";
  // `live` and `frame` both still say hidden, so the edit differs only in the name. If the engine
  // took visibility from the copy, this would take the lower third off air again.
  engine->apply_graphics_edit(*graphics_edit_for(live, frame));
  const LiveState after = engine->snapshot();
  EXPECT_TRUE(after.lower_third.show.visible);
  // The start time is still the one from the toggle; a new one would mean that the later edit had
  // shown the item again.
  EXPECT_EQ(after.lower_third.show.t0, 5.0);
  EXPECT_EQ(after.lower_third.name, "Ann");
}

}  // namespace
}  // namespace vesperine::test

#include "ui_graphics/picture_dialog.h"

namespace vesperine::test {
namespace {

TEST(PictureDialog, AnswersOfTheChooser) {
  // Builds the outcome of a finished chooser: it either exited with a code or was ended by signal
  // 9.
  const auto run = [](bool exited, int code, std::string out) {
    CapturedRun r;
    r.status.exited = exited;
    r.status.code = code;
    r.status.signal = exited ? 0 : 9;
    r.out = std::move(out);
    return Result<CapturedRun>(std::move(r));
  };
  const DialogAnswer chosen = dialog_answer_from(run(true, 0, "/home/ann/Pictures/logo one.png\n"));
  ASSERT_TRUE(chosen);
  // The line feed at the end of the output is removed, while the space inside the path stays.
  EXPECT_EQ(chosen.value(), "/home/ann/Pictures/logo one.png");
  const DialogAnswer cancelled = dialog_answer_from(run(true, 1, ""));
  ASSERT_TRUE(cancelled);
  // There are two levels: the result itself tells whether the chooser gave an answer, and its
  // value is empty when that answer was to cancel. Exit code 1 is therefore not an error.
  EXPECT_FALSE(cancelled.value());
  EXPECT_FALSE(dialog_answer_from(run(true, 255, "")));  // zenity's own failure
  // A code of 0 is not enough on its own; the program must also have exited by itself.
  EXPECT_FALSE(dialog_answer_from(run(false, 0, "")));   // killed
  EXPECT_FALSE(dialog_answer_from(Result<CapturedRun>(Error{"no such program"})));
  EXPECT_TRUE(picture_dialog_argv()[0] == "zenity");

  // The same file name in two encodings: as UTF-8 the accented letter takes two bytes, while the
  // single byte 0xE9 before a full stop is not valid UTF-8, and that path is refused.
  EXPECT_TRUE(usable_picture_path("/pictures/caf\u00E9.png"));
  EXPECT_FALSE(usable_picture_path("/pictures/caf\xE9.png"));  // Latin-1 bytes in the name
}

}  // namespace
}  // namespace vesperine::test
