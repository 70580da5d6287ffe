// The output actions, the projector button, the monitors' double-click, slide clicks and the
// menus, on a real application without a window.
#include "ui_outputs/output_actions.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <thread>

#include "app/actions.h"
#include "app/app.h"
#include "app/imgui_fixture.h"
#include "app/quit_without_window.h"
#include "app/quitting.h"
#include "app/theme.h"
#include "audio/audio.h"
#include "stream/encoder.h"
#include "stream/stream_fixtures.h"
#include "support/temp_dir.h"
#include "ui_outputs/central_area.h"
#include "ui_outputs/display_choice.h"
#include "ui_outputs/ending_texts.h"
#include "ui_outputs/monitors.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/quit_dialog.h"
#include "ui_sound/top_bar_sound.h"
#include "ui_sources/sources_panel.h"
#include "util/time.h"

namespace vesperine {

void PrintTo(const QuitDialogContent& content, std::ostream* out) {
  *out << '"' << content.heading << '"';
  for (const std::string& line : content.lines) *out << " / \"" << line << '"';
  if (content.offers_quit_now) *out << " [Quit now]";
}

namespace test {
namespace {

// A mixer that never delivers sound: enough for an encoder that only has to exist.
struct SilentBus : SoundBus {
  void subscribe(AudioSink) override {}
  void unsubscribe(uint64_t) override {}
};

class OutputActionsTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
    app->displays->set({{"Display 1 · eDP-1 (1920x1080)", DisplayRect{0, 0, 1920, 1080}},
                        {"Display 2 · HDMI-1 (1280x720)", DisplayRect{1920, 0, 1280, 720}}});
    app->main_window_rect = MonitorInfo{"main", 100, 80, 1600, 940};  // on display 0
    app->toasts.clear();
  }
  void TearDown() override {
    for (auto& encoder : encoders) {
      encoder->stop(bus);
      EXPECT_TRUE(encoder->wait_finished(20.0));
    }
    app.reset();
    ImGuiFixture::TearDown();
  }
  // An encoder whose program is not FFmpeg: it exists (as App.stream or App.recording need)
  // and ends by itself at once.
  std::shared_ptr<Encoder> stand_in_encoder(std::optional<std::string> record_path = std::nullopt) {
    EncoderJob job;
    job.ffmpeg_path = "true";
    job.label = record_path ? "Recording" : "Live on Main";
    if (!record_path) job.dest_names = {"Main"};
    job.record_path = std::move(record_path);
    auto started = start_encoder(std::move(job), bus);
    EXPECT_TRUE(started.ok());
    encoders.push_back(started.value());
    return started.value();
  }
  std::string last_toast() const { return app->toasts.empty() ? std::string() : app->toasts.back().text; }
  // The texts one frame of `draw` shows.
  template <class Draw>
  std::string frame_text(Draw&& draw) {
    begin_frame();
    ImGui::LogToBuffer();
    draw();
    std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    end_frame();
    return text;
  }
  // Moves the pointer to `at` and clicks there, over three frames of `draw`.
  template <class Draw>
  void click(Draw&& draw, ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame_text(draw);
    io.MouseDown[0] = true;
    frame_text(draw);
    io.MouseDown[0] = false;
    frame_text(draw);
  }
  // The middle of the red button of the dialog `draw` shows: the first of its bottom row.
  template <class Draw>
  ImVec2 red_button(Draw&& draw) {
    for (int frame = 0; frame < 2; ++frame) frame_text(draw);  // it opens, takes its size
    ImVec2 red;
    frame_text([&] {
      draw();
      const ImGuiWindow* dialog = ImGui::GetTopMostPopupModal();
      ASSERT_NE(dialog, nullptr);
      const ImGuiStyle& style = ImGui::GetStyle();
      red = ImVec2(dialog->Pos.x + style.WindowPadding.x + 20, dialog->Pos.y + dialog->Size.y - style.WindowPadding.y - 17);
    });
    return red;
  }

  TempDir dir;
  SilentBus bus;
  std::vector<std::shared_ptr<Encoder>> encoders;
  std::unique_ptr<App> app;
};

TEST_F(OutputActionsTest, FullScreenOnTheOperatorsDisplayOpensAWindowInstead) {
  run_output_action(*app, 0, OutputAction::set_mode(OutputWindowMode::full(0)));
  EXPECT_EQ(app->output_modes[0], OutputWindowMode::window());
  EXPECT_EQ(last_toast(), kOwnDisplayMessage);
  EXPECT_TRUE(app->toasts.back().error);
  app->toasts.clear();
  run_output_action(*app, 0, OutputAction::set_mode(OutputWindowMode::full(1)));
  EXPECT_EQ(app->output_modes[0], OutputWindowMode::full(1));
  EXPECT_TRUE(app->toasts.empty());
  run_output_action(*app, 1, OutputAction::set_mode(OutputWindowMode::closed()));
  EXPECT_EQ(app->output_modes[1], OutputWindowMode::closed());
}

TEST_F(OutputActionsTest, ClearTextOnTheStreamAloneForgetsTheLiveCard) {
  app->engine->mirror_off();
  Slide slide;
  slide.text = "Amazing grace";
  app->engine->show_slide(slide, ClickTarget::Both, Transition::Cut);
  app->deck.slides = {slide};
  app->deck.live = 0;
  run_output_action(*app, 1, OutputAction::of(OutputAction::Kind::ClearText));
  const LiveState live = app->engine->snapshot();
  EXPECT_TRUE(live.outputs[0].slide);
  EXPECT_FALSE(live.outputs[1].slide);
  EXPECT_FALSE(app->deck.live);
}

TEST_F(OutputActionsTest, BlackAndCleanFollowSamePictureMode) {
  ASSERT_TRUE(app->engine->snapshot().mirror);
  run_output_action(*app, 1, OutputAction::of(OutputAction::Kind::ToggleBlack));
  LiveState live = app->engine->snapshot();
  EXPECT_TRUE(live.outputs[0].black);
  EXPECT_TRUE(live.outputs[1].black);
  app->engine->mirror_off();
  run_output_action(*app, 1, OutputAction::of(OutputAction::Kind::ToggleClean));
  live = app->engine->snapshot();
  EXPECT_FALSE(live.outputs[0].clean);
  EXPECT_TRUE(live.outputs[1].clean);
}

TEST_F(OutputActionsTest, GoLiveWhileLiveOnlyAsksToEnd) {
  run_output_action(*app, 1, OutputAction::of(OutputAction::Kind::GoLive));
  EXPECT_EQ(last_toast(), "Vesperine needs FFmpeg to stream. Open Stream setup to add it.");  // go_live ran
  app->toasts.clear();
  app->setup_open = false;
  app->stream = stand_in_encoder();
  run_output_action(*app, 1, OutputAction::of(OutputAction::Kind::GoLive));
  EXPECT_TRUE(app->confirm_end);
  EXPECT_TRUE(app->stream);
  EXPECT_TRUE(app->toasts.empty());
}

TEST_F(OutputActionsTest, RecordingTogglesAndIsToldSavedOnlyOnceFinished) {
  run_output_action(*app, 1, OutputAction::of(OutputAction::Kind::ToggleRecording));
  EXPECT_EQ(last_toast(), "Recording needs FFmpeg. Open Stream setup to add it.");  // start_recording ran
  app->toasts.clear();

  const std::string path = (dir / "Service 2024-05-12 10-31-07.mp4").string();
  auto recording = stand_in_encoder(path);
  app->recording = recording;
  run_output_action(*app, 1, OutputAction::of(OutputAction::Kind::ToggleRecording));
  EXPECT_FALSE(app->recording);
  ASSERT_EQ(app->finishing_recordings.size(), 1u);
  const bool finished_already = recording->state_copy().status.is_final();
  watch_job_failures(*app);
  if (!finished_already) {
    // Not said while the encoder is still finishing the file.
    for (const Toast& toast : app->toasts) EXPECT_EQ(toast.text.find("Recording saved"), std::string::npos);
  }
  const double until = now_s() + 20.0;
  while (!app->finishing_recordings.empty() && now_s() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watch_job_failures(*app);
  }
  EXPECT_TRUE(app->finishing_recordings.empty());
  EXPECT_TRUE(recording->state_copy().status.is_final());
  ASSERT_FALSE(app->toasts.empty());
  EXPECT_EQ(last_toast(), "Recording saved: " + path);
}

TEST_F(OutputActionsTest, FindDisplaysReplacesTheListInTheBackground) {
  app->displays->set({{"Old", std::nullopt}});
  run_output_action(*app, 0, OutputAction::of(OutputAction::Kind::FindDisplays));
  const double until = now_s() + 20.0;
  while (app->displays->get().front().name == "Old" && now_s() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto displays = app->displays->get();
  ASSERT_FALSE(displays.empty());
  EXPECT_NE(displays.front().name, "Old");
}

TEST_F(OutputActionsTest, ProjectorButtonOpensAwayFromTheOperatorAndCloses) {
  app->settings.projector_display = 1;  // the operator's own display
  open_projector(*app);
  EXPECT_EQ(app->output_modes[0], OutputWindowMode::full(1));
  open_projector(*app);
  EXPECT_EQ(app->output_modes[0], OutputWindowMode::closed());

  app->displays->set({{"Display 1 · eDP-1 (1920x1080)", DisplayRect{0, 0, 1920, 1080}}});
  open_projector(*app);
  EXPECT_EQ(app->output_modes[0], OutputWindowMode::window());
  EXPECT_EQ(last_toast(), kOneDisplayMessage);
  EXPECT_FALSE(app->toasts.back().error);
}

TEST_F(OutputActionsTest, DoubleClickOnTheStreamTileOnlyOpensAClosedWindow) {
  app->output_modes[1] = OutputWindowMode::mini();
  monitor_double_click(*app, 1);
  EXPECT_EQ(app->output_modes[1], OutputWindowMode::mini());
  app->output_modes[1] = OutputWindowMode::closed();
  monitor_double_click(*app, 1);
  EXPECT_EQ(app->output_modes[1], OutputWindowMode::window());
  monitor_double_click(*app, 0);  // the projector
  EXPECT_EQ(app->output_modes[0], OutputWindowMode::full(1));
}

TEST_F(OutputActionsTest, SlideClickPutsTheCardOnAirAndIgnoresAStaleIndex) {
  Slide a, b;
  a.text = "first";
  b.text = "second";
  app->deck.slides = {a, b};
  app->deck.live.reset();
  app->deck.selected.reset();
  click_slide(*app, 1);
  EXPECT_EQ(app->deck.live, 1u);
  EXPECT_EQ(app->deck.selected, 1u);
  EXPECT_TRUE(app->deck.scroll_to_selected);
  EXPECT_EQ(app->engine->snapshot().outputs[0].slide->text, "second");
  app->deck.scroll_to_selected = false;
  click_slide(*app, 2);
  EXPECT_EQ(app->deck.live, 1u);
  EXPECT_FALSE(app->deck.scroll_to_selected);
}

TEST_F(OutputActionsTest, MenusOfferWhatEachOutputCanDo) {
  const std::string screen = frame_text([&] { output_menu(*app, 0); });
  EXPECT_NE(screen.find("In-church screen"), std::string::npos) << screen;
  EXPECT_NE(screen.find("No output window"), std::string::npos);
  EXPECT_NE(screen.find("Show full screen on"), std::string::npos);
  EXPECT_NE(screen.find("Save a picture of this output"), std::string::npos);
  EXPECT_NE(screen.find("Fade to black"), std::string::npos);
  EXPECT_EQ(screen.find("Close output window"), std::string::npos);
  EXPECT_EQ(screen.find("recording"), std::string::npos);
  EXPECT_EQ(screen.find("Go live"), std::string::npos);
  EXPECT_NE(screen.find("Same picture mode: text and black apply to both outputs."), std::string::npos);

  app->output_modes[1] = OutputWindowMode::full(1);
  app->engine->mirror_off();
  const std::string stream = frame_text([&] { output_menu(*app, 1); });
  EXPECT_NE(stream.find("Live stream"), std::string::npos) << stream;
  EXPECT_NE(stream.find("Full screen on Display 2"), std::string::npos);
  EXPECT_NE(stream.find("Close output window"), std::string::npos);
  EXPECT_NE(stream.find("Start recording"), std::string::npos);
  EXPECT_NE(stream.find("Go live"), std::string::npos);
  EXPECT_EQ(stream.find("Same picture mode"), std::string::npos);

  // In same-picture mode the stream's menu follows the screen's black state.
  app->engine->mirror_on();
  app->engine->toggle_black(OutputSel::Screen, ClickTarget::ScreenOnly);
  const std::string black = frame_text([&] { output_menu(*app, 1); });
  EXPECT_NE(black.find("Unblack"), std::string::npos) << black;
}

TEST_F(OutputActionsTest, EndLiveDialogKeepsStreamingOnABackdropClick) {
  app->confirm_end = EndQuestion::EndLive;
  bool shown = false;
  for (int frame = 0; frame < 2; ++frame) {
    frame_text([&] {
      confirm_end_dialog(*app);
      shown = ImGui::GetTopMostPopupModal() != nullptr;
    });
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(app->confirm_end);  // stays open while nothing is clicked
  // A click far outside the dialog, on the backdrop.
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(5, 5);
  io.MouseDown[0] = true;
  frame_text([&] { confirm_end_dialog(*app); });
  io.MouseDown[0] = false;
  EXPECT_FALSE(app->confirm_end);
  EXPECT_FALSE(app->stream);
  EXPECT_TRUE(app->toasts.empty());  // end_live was not called
}

// Closing the main window (its close button, Alt+F4) while live or recording asks first, in the
// end-live question's quit form; keeping the stream is the answer unless the red button is
// clicked, which begins the quit.
TEST_F(OutputActionsTest, ClosingTheWindowWhileLiveOrRecordingAsksFirst) {
  struct Case {
    const char* name;
    bool stream, recording;
  };
  const Case cases[] = {{"live", true, false}, {"live and recording", true, true}, {"recording", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->quitting.reset();
    app->stream = c.stream ? stand_in_encoder() : nullptr;
    app->recording = c.recording ? stand_in_encoder((dir / "Service.mp4").string()) : nullptr;
    EXPECT_FALSE(main_window_may_close(*app));
    ASSERT_EQ(app->confirm_end, EndQuestion::Quit);
    for (int frame = 0; frame < 2; ++frame) frame_text([&] { confirm_end_dialog(*app); });  // it opens, takes its size

    click([&] { confirm_end_dialog(*app); }, ImVec2(5, 5));  // the backdrop
    EXPECT_FALSE(app->confirm_end);
    EXPECT_FALSE(app->quitting);
    EXPECT_EQ(app->stream != nullptr, c.stream);
    EXPECT_EQ(app->recording != nullptr, c.recording);

    // Asked again, the red button (the first of the bottom row) quits: the stream and the
    // recording end at once, and closing again asks nothing more.
    EXPECT_FALSE(main_window_may_close(*app));
    click([&] { confirm_end_dialog(*app); }, red_button([&] { confirm_end_dialog(*app); }));
    EXPECT_FALSE(app->confirm_end);
    EXPECT_TRUE(app->quitting);
    EXPECT_FALSE(app->stream);
    EXPECT_FALSE(app->recording);
    EXPECT_FALSE(main_window_may_close(*app));
    EXPECT_FALSE(app->confirm_end);
  }
}

// With nothing running, closing the window begins the quit at once, and the quit ends the event
// loop as soon as it has nothing to wait for.
TEST_F(OutputActionsTest, ClosingTheWindowWithNothingRunningQuitsWithoutAsking) {
  EXPECT_FALSE(main_window_may_close(*app));
  EXPECT_FALSE(app->confirm_end);
  ASSERT_TRUE(app->quitting);
  watch_quit(*app);
  EXPECT_TRUE(app->quitting->left);
}

// The close question asked while the stream's end was sent: once it is sent, nothing is left to
// ask about and the quit goes on.
TEST_F(OutputActionsTest, TheCloseQuestionQuitsOnceNothingRunsAnyMore) {
  app->ending_stream = stand_in_encoder();
  EXPECT_FALSE(main_window_may_close(*app));
  for (int frame = 0; frame < 2; ++frame) frame_text([&] { confirm_end_dialog(*app); });
  EXPECT_EQ(app->confirm_end, EndQuestion::Quit);
  EXPECT_FALSE(app->quitting);
  app->ending_stream.reset();
  frame_text([&] { confirm_end_dialog(*app); });
  EXPECT_FALSE(app->confirm_end);
  EXPECT_TRUE(app->quitting);
}

// The stream's end still being sent (its server stalled): the quit waits for it while the window
// keeps drawing its dialog, which tells what is being sent and offers "Quit now"; that gives it up,
// names what was given up, and leaves a moment later. Closing the window while the end is sent
// asks first, with what is still being sent.
TEST_F(OutputActionsTest, QuittingWhileTheStreamsEndIsSentWaitsAndQuitNowGivesItUp) {
  // An encoder that is never stopped never finishes: its end stays being sent.
  app->ending_stream = stand_in_encoder();
  app->ending_stream->state->edit([](EncoderState& s) { s.sending_last_s = {11.2f}; });

  EXPECT_FALSE(main_window_may_close(*app));
  ASSERT_EQ(app->confirm_end, EndQuestion::Quit);
  click([&] { confirm_end_dialog(*app); }, red_button([&] { confirm_end_dialog(*app); }));
  ASSERT_TRUE(app->quitting);

  // Frames go on while it waits, each telling how the end goes.
  const auto quit_frame = [&] {
    watch_job_failures(*app);
    watch_quit(*app);
    confirm_end_dialog(*app);
    quit_dialog(*app);
  };
  const QuitDialogContent sending{"Vesperine quits once the end of the stream is sent", {"Sending the last 12 s to Main"}, true};
  for (int frame = 0; frame < 3; ++frame) {
    frame_text(quit_frame);
    EXPECT_EQ(quit_dialog_content(*app), sending);
    EXPECT_FALSE(app->quitting->left);
  }

  click(quit_frame, red_button(quit_frame));  // "Quit now"
  EXPECT_TRUE(app->quitting->given_up);
  frame_text(quit_frame);
  const QuitDialogContent given_up{"Quitting now", {"Quit without sending the last 12 s to Main"}, false};
  EXPECT_EQ(quit_dialog_content(*app), given_up);
  // What was given up stays readable a moment, then the loop ends.
  EXPECT_FALSE(app->quitting->left);
  EXPECT_TRUE(wait_until([&] { frame_text(quit_frame); return app->quitting->left; }, 20.0));
  app->ending_stream.reset();
}

// The stream's end finished while quitting: the loop ends in the same frame, unless a
// destination missed part of it, which is told and left on screen a moment first.
TEST_F(OutputActionsTest, TheQuitEndsOnceTheStreamsEndIsSentAfterTellingWhatWasMissed) {
  for (const bool missed : {false, true}) {
    SCOPED_TRACE(missed ? "missed" : "all sent");
    app->quitting.reset();
    app->toasts.clear();
    const std::shared_ptr<Encoder> ending = stand_in_encoder();
    if (missed) ending->state->edit([](EncoderState& s) { s.missed_end = {{"Main", 4.0}}; });
    app->ending_stream = ending;
    begin_quit(*app);
    watch_quit(*app);
    EXPECT_FALSE(app->quitting->left);
    ending->stop(bus);
    ASSERT_TRUE(wait_until(
        [&] {
          watch_job_failures(*app);
          watch_quit(*app);
          return !app->ending_stream;
        },
        20.0));
    const bool error_told = std::any_of(app->toasts.begin(), app->toasts.end(), [](const Toast& t) { return t.error; });
    EXPECT_EQ(error_told, missed);
    EXPECT_EQ(app->quitting->left, !missed);
    EXPECT_TRUE(wait_until(
        [&] {
          watch_quit(*app);
          return app->quitting->left;
        },
        20.0));
    EXPECT_FALSE(app->quitting->given_up);
  }
}

// What `run` writes to standard error, where the program tells what a quit without its window
// does.
std::string stderr_of(const std::function<void()>& run) {
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(capture), STDERR_FILENO);
  run();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(capture);
  return text;
}

// The display lost while live and recording: the quit goes on without the window. The stream
// ends as END LIVE ends it and the recording is stopped and saved, and what the window would
// have told (here a destination that missed the end) is told on standard error.
TEST_F(OutputActionsTest, QuittingWithoutTheWindowEndsTheStreamAndTheRecordingAndTellsWhatWasMissed) {
  const std::string path = (dir / "Service.mp4").string();
  app->stream = stand_in_encoder();
  app->stream->state->edit([](EncoderState& s) { s.missed_end = {{"Main", 4.0}}; });
  app->recording = stand_in_encoder(path);

  const std::string told = stderr_of([&] { quit_without_window(*app); });
  ASSERT_TRUE(app->quitting);
  EXPECT_FALSE(app->quitting->given_up) << told;
  EXPECT_FALSE(app->stream);
  EXPECT_FALSE(app->ending_stream) << "the stream's end was not waited for";
  EXPECT_FALSE(app->recording);
  EXPECT_TRUE(app->finishing_recordings.empty()) << "the recording's file was not waited for";
  EXPECT_NE(told.find(missed_end_text({"Main", 4.0})), std::string::npos) << told;
  EXPECT_NE(told.find(path), std::string::npos) << "the recording is not told\n" << told;
}

// A stream's end that is still not sent when the quit's few seconds have passed is given up as
// "Quit now" gives it up; standard error tells what was being sent, then what was given up.
TEST_F(OutputActionsTest, QuittingWithoutTheWindowGivesUpAnEndNotSentInTime) {
  // An encoder that is never stopped never finishes: its end stays being sent.
  const std::shared_ptr<Encoder> ending = stand_in_encoder();
  ending->state->edit([](EncoderState& s) { s.sending_last_s = {11.2f}; });
  app->ending_stream = ending;

  bool returned = false;
  const std::string told = stderr_of([&] {
    auto quitting = std::async(std::launch::async, [&] { quit_without_window(*app, 1.0); });
    returned = quitting.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned) ending->stop(bus);  // lets it return
  });
  ASSERT_TRUE(returned) << "the quit without the window waited past its bound\n" << told;
  ASSERT_TRUE(app->quitting);
  EXPECT_TRUE(app->quitting->given_up);
  const size_t sending = told.find("Sending the last 12 s to Main");
  const size_t given_up = told.find("Quit without sending the last 12 s to Main");
  ASSERT_NE(sending, std::string::npos) << told;
  ASSERT_NE(given_up, std::string::npos) << told;
  EXPECT_LT(sending, given_up) << told;
}

TEST_F(OutputActionsTest, FfmpegLinkOpensSetupOnItsTab) {
  app->ffmpeg.reset();
  app->setup_open = true;
  app->setup_tab = SetupTab::SoundScreens;
  ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& style = ImGui::GetStyle();
  // Over the link's first words: after the window's padding, the 10-point dot and a gap.
  const ImVec2 link(style.WindowPadding.x + 10 + style.ItemSpacing.x + 30, 20);
  for (bool down : {false, true, false}) {
    io.MousePos = link;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1600, 40));
    ImGui::Begin("status", nullptr, ImGuiWindowFlags_NoDecoration);
    status_bar(*app);
    ImGui::End();
    ImGui::Render();
  }
  EXPECT_TRUE(app->setup_open);
  EXPECT_EQ(app->setup_tab, SetupTab::QualityFfmpeg);
}

TEST_F(OutputActionsTest, EveryPanelDrawsInAFrame) {
  Slide verse;
  verse.text = "For God so loved the world";
  app->deck.slides = {verse, verse, verse, verse, verse};
  app->deck.selected = 3;
  app->deck.scroll_to_selected = true;
  const auto panel = [](const char* id, ImVec2 pos, ImVec2 size, const std::function<void()>& body) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(id, nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
  };
  for (int frame = 0; frame < 6; ++frame) {
    app->sources_open = frame >= 4;
    if (frame == 2) app->engine->mirror_off();
    ImGui::NewFrame();
    panel("top", ImVec2(0, 0), ImVec2(frame % 2 ? 1200 : 1600, 62), [&] { top_bar(*app, top_bar_sound); });
    panel("status", ImVec2(0, 912), ImVec2(1600, 28), [&] { status_bar(*app); });
    panel("central", ImVec2(372, 62), ImVec2(876, 850), [&] { central_panel(*app, sources_area); });
    output_windows(*app);
    ImGui::Render();
  }
  EXPECT_NE(app->actions_width, 750.0f);  // measured by the first frame
  EXPECT_FALSE(app->deck.scroll_to_selected);  // the strip brought the selected card into view
}

// The captions above the bar's groups ("SCREEN & STREAM", "TRANSITION", "STREAM SOUND") stand on
// one line. They are the only muted text of the bar once the church name is empty.
TEST_F(OutputActionsTest, TopBarCaptionsStandOnOneLine) {
  app->settings.church_name.clear();
  std::vector<ImVec2> muted;
  for (int frame = 0; frame < 2; ++frame) {  // the second frame knows the buttons' width
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1600, 62));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 4));
    ImGui::Begin("top", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PopStyleVar();
    top_bar(*app, top_bar_sound);
    ImGui::End();
    ImGui::Render();
  }
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if ((v.col | IM_COL32_A_MASK) == ui::colors::muted) muted.push_back(v.pos);
    }
  }
  std::sort(muted.begin(), muted.end(), [](ImVec2 a, ImVec2 b) { return a.x < b.x; });
  // Runs of glyphs with less than 30 points between them are one caption; keep each one's top.
  std::vector<std::pair<float, float>> captions;  // left x, top y
  for (size_t i = 0; i < muted.size(); ++i) {
    if (i == 0 || muted[i].x - muted[i - 1].x > 30) {
      captions.emplace_back(muted[i].x, muted[i].y);
    } else {
      captions.back().second = std::min(captions.back().second, muted[i].y);
    }
  }
  ASSERT_EQ(captions.size(), 3u);
  for (const auto& [x, top] : captions) EXPECT_NEAR(top, captions.front().second, 1.5f) << "caption at x " << x;
}

}  // namespace
}  // namespace test
}  // namespace vesperine
