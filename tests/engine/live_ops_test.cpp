// The live-state operations: which outputs each one changes in and out of same-picture mode,
// the start times it stamps, how much the version grows, the no-op rules, and that no
// non-finite number is ever stored.
#include "engine/live_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace vesperine {
namespace {

constexpr double kNow = 100.0;

// Slides built from the same text compare equal, which lets the tests check a stored slide against
// a freshly made one.
Slide slide(std::string text) {
  Slide s;
  s.kind = SlideKind::Lyrics;
  s.text = std::move(text);
  return s;
}

// Both outputs show slide "A" and a corner camera "cam-a"; mirror as given.
LiveState start_state(bool mirror) {
  // Start times keep their defaults, so a stamp of kNow later on can only come from the operation
  // under test.
  LiveState live;
  live.mirror = mirror;
  for (OutputLive& out : live.outputs) {
    out.slide = slide("A");
    out.pip = Background::camera("cam-a");
    out.pip_layout = PipLayout::Corner;
  }
  return live;
}

// The engine reads the time through the pointer, so a test moves time by assigning to its own
// variable. That variable must outlive the engine.
std::shared_ptr<Engine> make_engine(LiveState live, double* clock) {
  return Engine::create(std::move(live), {}, [clock] { return *clock; });
}

using Op = std::function<void(Engine&, ClickTarget)>;
// The start time an operation stamps on a changed output; null when it stamps none.
using Stamp = std::function<double(const OutputLive&)>;

// One row of the table: the call to make and what it should do to the outputs, start times and
// version. The expectations are functions because they depend on the mode and target being tried.
struct OpRow {
  const char* name;
  Op op;
  Stamp stamp;
  // Outputs changed for (mirror, target).
  std::function<OutputChoice(bool mirror, ClickTarget target)> outputs;
  // Takes no target, because the growth in version is the same whichever outputs the target picks.
  std::function<uint64_t(bool mirror)> version_delta;
};

// Same-picture mode overrides the target: StreamOnly gives {false, true} with mirror off, but
// {true, true} with mirror on.
OutputChoice by_target(bool mirror, ClickTarget target) {
  if (mirror || target == ClickTarget::Both) return {true, true};
  return {target == ClickTarget::ScreenOnly, target == ClickTarget::StreamOnly};
}
// Operations on a given output (here output 1) follow same-picture mode, not the target.
OutputChoice stream_or_both(bool mirror, ClickTarget) {
  return mirror ? OutputChoice{true, true} : OutputChoice{false, true};
}
// Captures delta by value, since the returned function outlives this call.
std::function<uint64_t(bool)> always(uint64_t delta) {
  return [delta](bool) { return delta; };
}
// For operations on a given output that count one version per output changed: one normally, two
// when the other output follows.
uint64_t two_in_mirror(bool mirror) { return mirror ? 2 : 1; }

// Each operation must use values that differ from start_state, such as slide "B" against "A".
// Otherwise the output would compare equal before and after, and the row would fail where a change
// is expected.
std::vector<OpRow> op_table() {
  const Stamp slide_t0 = [](const OutputLive& o) { return o.slide_t0; };
  const Stamp bg_t0 = [](const OutputLive& o) { return o.bg_t0; };
  const Stamp pip_t0 = [](const OutputLive& o) { return o.pip_t0; };
  // A null pointer makes an empty std::function, which tests as false, so the start-time check is
  // skipped for that row.
  const Stamp none = nullptr;
  return {
      {"show_slide",
       [](Engine& e, ClickTarget t) { e.show_slide(slide("B"), t, Transition::Push); }, slide_t0,
       by_target, always(2)},
      {"set_background",
       [](Engine& e, ClickTarget t) {
         e.set_background(Background::color({1, 2, 3}), t, Transition::Wipe);
       },
       bg_t0, by_target, always(2)},
      {"set_pip",
       [](Engine& e, ClickTarget t) { e.set_pip(Background::camera("cam-b"), PipLayout::Side, t); },
       pip_t0, by_target, always(2)},
      {"remove_pip_source",
       [](Engine& e, ClickTarget t) { e.remove_pip_source(Background::camera("cam-a"), t); },
       pip_t0, by_target, always(1)},
      {"set_pip_box", [](Engine& e, ClickTarget t) { e.set_pip_box(t, 0.48f, 3); }, none, by_target,
       always(1)},
      {"set_layout", [](Engine& e, ClickTarget t) { e.set_layout(SlideLayout::Cover, t); }, none,
       by_target, always(1)},
      {"toggle_black", [](Engine& e, ClickTarget t) { e.toggle_black(OutputSel::NotGiven, t); },
       [](const OutputLive& o) { return o.black_t0; }, by_target, always(1)},
      {"toggle_clean", [](Engine& e, ClickTarget t) { e.toggle_clean(OutputSel::NotGiven, t); },
       [](const OutputLive& o) { return o.clean_t0; }, by_target, always(2)},
      {"toggle_black on output 1",
       [](Engine& e, ClickTarget t) { e.toggle_black(OutputSel::Stream, t); },
       [](const OutputLive& o) { return o.black_t0; }, stream_or_both, always(1)},
      {"clear_output_slide 1",
       [](Engine& e, ClickTarget) { e.clear_output_slide(1, Transition::Fade); }, slide_t0,
       stream_or_both, two_in_mirror},
      {"set_output_background 1",
       [](Engine& e, ClickTarget) {
         // Names its output directly, so the target plays no part; with mirror on, output 0 has to
         // change as well.
         e.set_output_background(1, {9, 9, 9}, {200, 0, 0}, Transition::Rise);
       },
       bg_t0, stream_or_both, two_in_mirror},
      {"clear_output_pip 1", [](Engine& e, ClickTarget) { e.clear_output_pip(false, 1); }, pip_t0,
       [](bool, ClickTarget) {
         // Same-picture mode is ignored here: with the first argument false, only the output given
         // by the index loses its corner picture.
         return OutputChoice{false, true};
       },
       always(1)},
      {"clear_output_pip both", [](Engine& e, ClickTarget) { e.clear_output_pip(true, 0); }, pip_t0,
       [](bool, ClickTarget) {
         // With the first argument true both outputs are cleared even when mirror is off, and the
         // version grows by two.
         return OutputChoice{true, true};
       },
       always(2)},
      {"set_look 1",
       [](Engine& e, ClickTarget) {
         // The whole look is handed over, so the size must differ from the default for the output
         // to count as changed.
         Look look;
         look.size = 1.4f;
         e.set_look(1, look);
       },
       none,
       [](bool, ClickTarget) {
         // A look belongs to one output even in same-picture mode, so output 0 must stay as it
         // was.
         return OutputChoice{false, true};
       },
       always(1)},
  };
}

// Runs each row in both modes with all three targets, six cases a row. Each case gets a fresh
// clock and engine, so no operation sees what an earlier one left behind.
TEST(LiveOpsTest, OperationsByMirrorAndTarget) {
  for (const OpRow& row : op_table()) {
    for (bool mirror : {false, true}) {
      for (ClickTarget target :
           {ClickTarget::Both, ClickTarget::ScreenOnly, ClickTarget::StreamOnly}) {
        SCOPED_TRACE(testing::Message()
                     << row.name << " mirror=" << mirror << " target=" << static_cast<int>(target));
        double clock = kNow;
        const LiveState before = start_state(mirror);
        auto engine = make_engine(before, &clock);
        row.op(*engine, target);
        const LiveState after = engine->snapshot();

        const OutputChoice expected = row.outputs(mirror, target);
        for (size_t i = 0; i < 2; ++i) {
          SCOPED_TRACE(testing::Message() << "output " << i);
          // Compares the whole output, so it also fails when an output that should be left alone
          // changes in some field.
          EXPECT_EQ(after.outputs[i] != before.outputs[i], expected[i]);
          if (row.stamp) {
            // An unchanged output must keep its old start time; stamping it anyway would restart
            // its transition for nothing.
            EXPECT_EQ(row.stamp(after.outputs[i]),
                      expected[i] ? kNow : row.stamp(before.outputs[i]));
          }
        }
        // The growth is exact and need not match the outputs changed: show_slide with ScreenOnly
        // and mirror off changes one output yet adds two.
        EXPECT_EQ(after.version, before.version + row.version_delta(mirror));
        EXPECT_EQ(after.mirror, mirror);
      }
    }
  }
}

TEST(LiveOpsTest, SlidePrimitiveKeepsPreviousAndTransition) {
  double clock = kNow;
  auto engine = make_engine(start_state(false), &clock);
  engine->show_slide(slide("B"), ClickTarget::ScreenOnly, Transition::Wipe);
  const LiveState live = engine->snapshot();
  EXPECT_EQ(live.outputs[0].slide, slide("B"));
  // The outgoing slide is kept beside the new one, so a transition has both to draw from.
  EXPECT_EQ(live.outputs[0].prev_slide, slide("A"));
  EXPECT_EQ(live.outputs[0].transition, Transition::Wipe);
  // The stream was not addressed, so it still has the default transition rather than Wipe.
  EXPECT_EQ(live.outputs[1].transition, Transition::Fade);
}

TEST(LiveOpsTest, NoOpRulesStillCountAVersion) {
  double clock = kNow;
  const LiveState start = start_state(true);
  auto engine = make_engine(start, &clock);

  // The slide already on both outputs: nothing but the version changes.
  engine->show_slide(slide("A"), ClickTarget::Both, Transition::Push);
  LiveState live = engine->snapshot();
  EXPECT_EQ(live.outputs, start.outputs);
  // The version grows by two as for a real change, so a higher version does not prove that the
  // outputs differ.
  EXPECT_EQ(live.version, start.version + 2);

  // Clearing an output without a slide.
  engine->clear_output_slide(0, Transition::Fade);
  // Time moves on before the second clear, so a wrongly renewed start time would read 105 instead
  // of 100. The first clear did remove slide "A" and stamped kNow.
  clock = kNow + 5;
  engine->clear_output_slide(0, Transition::Cut);
  live = engine->snapshot();
  EXPECT_EQ(live.outputs[0].slide_t0, kNow);
  // The second clear found no slide, so its Cut must not replace the Fade of the first.
  EXPECT_EQ(live.outputs[0].transition, Transition::Fade);
  // Three calls so far at two versions each in same-picture mode: one show_slide and two clears.
  EXPECT_EQ(live.version, start.version + 6);

  // Removing a corner picture that is not the one shown.
  engine->remove_pip_source(Background::camera("other"), ClickTarget::Both);
  // Removal goes by the source: "other" does not match "cam-a", so both the picture and its start
  // time stay.
  EXPECT_EQ(engine->snapshot().outputs[1].pip, Background::camera("cam-a"));
  EXPECT_EQ(engine->snapshot().outputs[1].pip_t0, kLongAgo);
}

// Calls the free functions on a bare LiveState; they take the time as their last argument and need
// no engine or clock.
TEST(LiveOpsTest, PipWithoutPictureIsOff) {
  LiveState live;
  set_pip(live.outputs[0], Background::camera("x"), PipLayout::Corner, 1.0);
  set_pip(live.outputs[0], std::nullopt, PipLayout::Corner, 2.0);
  EXPECT_EQ(live.outputs[0].pip, std::nullopt);
  // Corner was asked for, but without a picture the layout is forced to Off, so the two fields
  // cannot disagree.
  EXPECT_EQ(live.outputs[0].pip_layout, PipLayout::Off);
  EXPECT_EQ(live.outputs[0].pip_t0, 2.0);
  set_pip(live.outputs[0], std::nullopt, PipLayout::Side, 3.0);  // already off: no change
  EXPECT_EQ(live.outputs[0].pip_t0, 2.0);
}

TEST(LiveOpsTest, SetLookInMirrorTouchesOnlyThatOutput) {
  double clock = kNow;
  auto engine = make_engine(start_state(true), &clock);
  Look look;
  look.font = SlideFont::SansBold;
  engine->set_look(1, look);
  const LiveState live = engine->snapshot();
  EXPECT_EQ(live.outputs[1].look.font, SlideFont::SansBold);
  // Output 0 keeps the default font although mirror is on.
  EXPECT_EQ(live.outputs[0].look.font, SlideFont::Serif);
}

// The two outputs start out different, so each field shows whether it was copied from the screen,
// left alone or stamped.
TEST(LiveOpsTest, MirrorOnBringsStreamInLineButKeepsItsLook) {
  double clock = kNow;
  LiveState start = start_state(false);
  start.outputs[0].black = true;
  start.outputs[0].slide = slide("S");
  start.outputs[0].background = Background::color({5, 5, 5});
  start.outputs[0].pip.reset();
  start.outputs[0].pip_layout = PipLayout::Off;
  // Look and corner picture size are the stream's own settings; the values set here must survive
  // the switch.
  start.outputs[1].look.size = 1.5f;
  start.outputs[1].pip_size = 0.26f;
  auto engine = make_engine(start, &clock);
  engine->mirror_on();
  const LiveState live = engine->snapshot();
  const OutputLive& stream = live.outputs[1];
  EXPECT_TRUE(live.mirror);
  EXPECT_TRUE(stream.black);
  EXPECT_EQ(stream.black_t0, kNow);
  EXPECT_EQ(stream.slide, slide("S"));
  // The copied slide arrives like a shown one: the stream's old slide becomes the previous one, so
  // it can fade over.
  EXPECT_EQ(stream.prev_slide, slide("A"));
  EXPECT_EQ(stream.transition, Transition::Fade);
  EXPECT_EQ(stream.background, Background::color({5, 5, 5}));
  EXPECT_EQ(stream.pip, std::nullopt);
  // Losing the corner picture is a change too and gets a start time.
  EXPECT_EQ(stream.pip_t0, kNow);
  EXPECT_EQ(stream.clean_t0, kLongAgo);  // clean already equal
  EXPECT_EQ(stream.look.size, 1.5f);
  EXPECT_EQ(stream.pip_size, 0.26f);
  EXPECT_EQ(live.version, start.version + 2);

  clock = kNow + 1;
  engine->mirror_off();
  const LiveState off = engine->snapshot();
  EXPECT_FALSE(off.mirror);
  // Switching mirror off only drops the mode: the outputs keep what they took over, start times
  // included, although the clock has moved.
  EXPECT_EQ(off.outputs, live.outputs);
}

TEST(LiveOpsTest, CleanWithoutOutputFollowsTarget) {
  double clock = kNow;
  auto engine = make_engine(start_state(false), &clock);
  engine->toggle_clean(OutputSel::NotGiven, ClickTarget::StreamOnly);
  const LiveState live = engine->snapshot();
  // With no output named and mirror off, the target alone decides which output is toggled.
  EXPECT_FALSE(live.outputs[0].clean);
  EXPECT_TRUE(live.outputs[1].clean);
}

TEST(LiveOpsTest, ToggleKeepsDifferentOutputsDifferent) {
  LiveState live = start_state(false);
  live.outputs[1].black = true;
  // Each output flips its own flag instead of taking a common value, so {false, true} becomes
  // {true, false}.
  toggle_black(live, OutputSel::NotGiven, ClickTarget::Both, 1.0);
  EXPECT_TRUE(live.outputs[0].black);
  EXPECT_FALSE(live.outputs[1].black);
}

TEST(LiveOpsTest, BreakShowsRestartsCountdownAndHidesCaptions) {
  double clock = kNow;
  LiveState start;
  start.caption.show.visible = true;
  auto engine = make_engine(start, &clock);

  // Zero minutes means a break without a countdown, so no end time is set.
  engine->show_break(0.0f);
  LiveState live = engine->snapshot();
  EXPECT_TRUE(live.brk.show.visible);
  EXPECT_EQ(live.brk.show.t0, kNow);
  EXPECT_EQ(live.brk.ends_at, std::nullopt);
  // Showing the break hides the captions and stamps them, so they leave at the moment the break
  // comes in.
  EXPECT_FALSE(live.caption.show.visible);
  EXPECT_EQ(live.caption.show.t0, kNow);

  clock = kNow + 10;
  engine->show_break(5.0f);
  live = engine->snapshot();
  EXPECT_EQ(live.brk.show.t0, kNow);  // already visible: its time stays
  // Minutes become seconds counted from this call: 110 + 5 * 60 = 410. Showing a visible break
  // again renews the countdown but not the entrance.
  EXPECT_EQ(live.brk.ends_at, kNow + 10 + 300);

  clock = kNow + 20;
  engine->hide_break();
  live = engine->snapshot();
  EXPECT_FALSE(live.brk.show.visible);
  EXPECT_EQ(live.brk.show.t0, kNow + 20);
  // Hiding leaves the end time of 410 in place.
  EXPECT_EQ(live.brk.ends_at, kNow + 310);
  EXPECT_EQ(live.version, start.version + 3);
}

TEST(LiveOpsTest, UpdateBreakKeepsVisibilityAndCountdown) {
  LiveState live;
  live.brk.show = Showable{true, 4.0};
  live.brk.ends_at = 99.0;
  BreakScene scene;
  scene.message = "Back soon";
  scene.ads.clear();
  // The incoming scene differs on purpose in visibility, start time and countdown; all three must
  // be ignored while message and ads are taken.
  scene.show = Showable{false, 1.0};
  scene.ends_at.reset();
  update_break(live, scene);
  EXPECT_EQ(live.brk.message, "Back soon");
  EXPECT_TRUE(live.brk.ads.empty());
  EXPECT_EQ(live.brk.show, (Showable{true, 4.0}));
  EXPECT_EQ(live.brk.ends_at, 99.0);
}

// An edit carries whole copies of the graphics, so starting from the current state keeps the
// fields a test does not touch from being overwritten with defaults.
GraphicsEdit edit_of(const LiveState& live) {
  GraphicsEdit edit;
  edit.lower_third = live.lower_third;
  edit.title = live.title;
  edit.caption = live.caption;
  edit.ticker = live.ticker;
  edit.logo = live.logo;
  return edit;
}

TEST(LiveOpsTest, GraphicsEditKeepsShowStatesAndCaptionLines) {
  LiveState live;
  live.caption.lines = {"one"};
  live.caption.last_t = 3.0;
  GraphicsEdit edit = edit_of(live);
  edit.lower_third.name = "New name";
  edit.lower_third.show = Showable{true, 50.0};  // ignored: visibility changes by toggles only
  // Lines enter only through new_line, so a list carried in the edit must not replace the live
  // one.
  edit.caption.lines = {"ignored"};
  edit.caption.large = true;
  edit.toggle_title = true;
  edit.toggle_logo = true;
  apply_graphics_edit(live, edit, 7.0);
  EXPECT_EQ(live.lower_third.name, "New name");
  EXPECT_FALSE(live.lower_third.show.visible);
  // The toggle flips the live state and stamps the time passed in, 7.0.
  EXPECT_EQ(live.title.show, (Showable{true, 7.0}));
  EXPECT_EQ(live.logo.show, (Showable{true, 7.0}));
  // No toggle was set for the ticker, so its show state stays at the default.
  EXPECT_EQ(live.ticker.show, Showable{});
  EXPECT_EQ(live.caption.lines, std::vector<std::string>{"one"});
  EXPECT_EQ(live.caption.last_t, 3.0);
  EXPECT_TRUE(live.caption.large);
}

TEST(LiveOpsTest, CaptionLinesKeepTheNewestTwenty) {
  LiveState live;
  // One line more than the limit, at times 11 to 31, so exactly the oldest has to go.
  for (int i = 1; i <= 21; ++i) {
    GraphicsEdit edit = edit_of(live);
    // Taken afresh each round, so the edit matches the state left by the previous line.
    edit.new_line = "line " + std::to_string(i);
    apply_graphics_edit(live, edit, 10.0 + i);
  }
  ASSERT_EQ(live.caption.lines.size(), 20u);
  EXPECT_EQ(live.caption.lines.front(), "line 2");
  EXPECT_EQ(live.caption.lines.back(), "line 21");
  // The newest line sets this time: 10 + 21.
  EXPECT_EQ(live.caption.last_t, 31.0);
  EXPECT_EQ(live.caption.show, (Showable{true, 11.0}));  // shown by the first line only

  // A line added and the captions cleared in one edit: no line is left.
  GraphicsEdit edit = edit_of(live);
  edit.new_line = "gone";
  edit.clear_captions = true;
  apply_graphics_edit(live, edit, 40.0);
  EXPECT_TRUE(live.caption.lines.empty());
  // The time still moves to 40.0 although the added line is gone again, because clearing wins over
  // adding.
  EXPECT_EQ(live.caption.last_t, 40.0);
}

TEST(LiveOpsTest, ShowGraphicsNowIsAlreadyFullyIn) {
  LiveState live;
  show_graphics_now(live);
  // No time is passed in; a start long past leaves no entrance to play.
  EXPECT_EQ(live.lower_third.show, (Showable{true, kLongAgo}));
  EXPECT_EQ(live.logo.show, (Showable{true, kLongAgo}));
}

// Every float the operations take: NaN and infinities never reach the stored state, so the
// settings file written from it always reads back.
TEST(LiveOpsTest, NonFiniteNumbersAreNeverStored) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float x : bad) {
    SCOPED_TRACE(x);
    double clock = kNow;
    // A default state serves as the reference: a rejected number must leave the default value in
    // place.
    const LiveState start;
    auto engine = make_engine(start, &clock);
    engine->set_pip_box(ClickTarget::Both, x, 2);
    Look look;
    look.size = x;
    look.dim = x;
    // A valid change beside the bad ones, to show that only the bad fields are dropped and not the
    // whole look.
    look.shadow = false;
    engine->set_look(0, look);
    engine->set_cam_adjust("cam", CamAdjust{x, x, 0.5f});
    BreakScene scene;
    scene.countdown_min = x;
    scene.ad_seconds = x;
    engine->update_break(scene);
    engine->show_break(x);
    GraphicsEdit edit = edit_of(start);
    edit.caption.auto_clear = x;
    edit.ticker.speed = x;
    engine->apply_graphics_edit(edit);

    const LiveState live = engine->snapshot();
    // NaN is not equal to itself, so a stored NaN would fail this check too.
    EXPECT_EQ(live.outputs[0].pip_size, start.outputs[0].pip_size);
    EXPECT_EQ(live.outputs[0].pip_corner, 2);  // the rest of the change is kept
    EXPECT_EQ(live.outputs[0].look.size, start.outputs[0].look.size);
    EXPECT_EQ(live.outputs[0].look.dim, start.outputs[0].look.dim);
    EXPECT_FALSE(live.outputs[0].look.shadow);
    // The two bad values come out as 1.0 and 0.0, while the valid 0.5 is kept.
    EXPECT_EQ(live.cam_adjust.at("cam"), (CamAdjust{1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(live.brk.countdown_min, start.brk.countdown_min);
    EXPECT_EQ(live.brk.ad_seconds, start.brk.ad_seconds);
    EXPECT_TRUE(live.brk.show.visible);
    // The break still appears, but a bad length gives no countdown, even for positive infinity.
    EXPECT_EQ(live.brk.ends_at, std::nullopt);
    EXPECT_EQ(live.caption.auto_clear, start.caption.auto_clear);
    EXPECT_EQ(live.ticker.speed, start.ticker.speed);
  }
}

TEST(LiveOpsTest, HugeCountdownStaysFinite) {
  LiveState live;
  // The largest float times 60 overflows a float but fits a double, so the sum has to be done in
  // double to stay finite.
  show_break(live, std::numeric_limits<float>::max(), 1.0);
  ASSERT_TRUE(live.brk.ends_at.has_value());
  EXPECT_TRUE(std::isfinite(*live.brk.ends_at));
}

TEST(LiveOpsTest, SimpleOperationsEachCountOneVersion) {
  double clock = kNow;
  const LiveState start;
  auto engine = make_engine(start, &clock);
  engine->add_break_picture("/p.png");
  engine->add_break_video("/v.mp4");
  engine->set_logo_image("/logo.png");
  engine->set_logo_text("St Anne");
  engine->set_canvas_size(1920, 1080);
  engine->live_on();
  engine->show_graphics_now();
  const LiveState live = engine->snapshot();
  // Seven calls, one version each; live_off comes after the snapshot and is not counted.
  EXPECT_EQ(live.version, start.version + 7);
  EXPECT_EQ(live.brk.ads.size(), start.brk.ads.size() + 2);
  EXPECT_EQ(live.brk.ads.back(), AdItem::video("/v.mp4"));
  EXPECT_EQ(live.logo.image, "/logo.png");
  EXPECT_EQ(live.logo.text, "St Anne");
  EXPECT_EQ(live.canvas, (std::array<uint32_t, 2>{1920, 1080}));
  EXPECT_TRUE(live.is_live);
  engine->live_off();
  EXPECT_FALSE(engine->snapshot().is_live);
}

TEST(LiveOpsTest, WelcomeSlideCutsOnBothOutputs) {
  double clock = kNow;
  LiveState start;
  // Mirror is off, so the slide reaches the stream because of the operation itself and not the
  // mode.
  start.mirror = false;
  auto engine = make_engine(start, &clock);
  engine->show_slide_on_both(slide("Welcome"));
  const LiveState live = engine->snapshot();
  for (const OutputLive& out : live.outputs) {
    EXPECT_EQ(out.slide, slide("Welcome"));
    EXPECT_EQ(out.transition, Transition::Cut);
    EXPECT_EQ(out.slide_t0, kNow);
  }
  EXPECT_EQ(live.version, start.version + 2);
}

TEST(LiveOpsTest, SnapshotIsIndependentOfTheEngine) {
  double clock = kNow;
  auto engine = make_engine(LiveState{}, &clock);
  LiveState copy = engine->snapshot();
  copy.logo.text = "changed";
  // Changes the copy only; the engine must go on reporting its own state.
  copy.version = 77;
  // Equality with a default state also shows that creating the engine and taking snapshots do not
  // raise the version.
  EXPECT_EQ(engine->snapshot(), LiveState{});
}

}  // namespace
}  // namespace vesperine
