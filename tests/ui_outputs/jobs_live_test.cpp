// Going live and recording through the job functions, with the real compositor, mixer and
// FFmpeg, to an RTMP receiver on 127.0.0.1 and to files in a temporary folder; what the operator
// is told is read from the toasts and from what the status line draws.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "app/actions.h"
#include "app/app.h"
#include "app/imgui_fixture.h"
#include "audio/audio.h"
#include "audio/sound_layer.h"
#include "engine/compositor.h"
#include "stream/relay_rules.h"
#include "stream/stream_fixtures.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/status_texts.h"
#include "ui_outputs/stream_part.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

// A machine without sound devices: the mixer still runs on its own clock.
struct NoDevices : SoundLayer {
  std::vector<SoundDevice> devices() override { return {}; }
  std::optional<SoundDevice> default_device(bool) override { return std::nullopt; }
  Result<StreamConfig> default_config(const SoundDevice&, bool) override { return Error{"no device"}; }
  Result<std::unique_ptr<SoundStream>> build_stream(const SoundDevice&, bool, const StreamConfig&,
                                                    DataCallback) override {
    return Error{"no device"};
  }
};

constexpr std::string_view kEnded = "The live stream has ended";

class LiveJobsTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    const std::string ffmpeg = find_program("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
    app->ffmpeg = FfmpegInfo{ffmpeg, "ffmpeg version test", {"libx264"}, true};
    app->engine->ffmpeg_path()->set(ffmpeg);
    app->settings.encoder = "libx264";
    app->settings.bitrate_kbps = 800;
    app->settings.record_with_live = false;
    app->settings.record_dir = (dir / "Recordings").string();
    app->settings.destinations.clear();
    // Small frames keep the encoder light on a busy machine.
    app->engine->set_canvas_size(320, 180);
    Audio::start(app->engine->audio(), std::nullopt, [] { return std::make_shared<NoDevices>(); });
    app->compositor = Compositor::spawn(app->engine);
    app->toasts.clear();
  }
  void TearDown() override {
    if (app) {
      if (app->stream) end_live(*app);
      if (app->recording) stop_recording(*app);
      EXPECT_TRUE(wait_until([] { return ffmpeg_children().empty(); }, 20.0)) << "an FFmpeg child was left";
      app.reset();
    }
    ImGuiFixture::TearDown();
  }
  // Runs the per-frame job watch (as every frame of the window does) until `done` holds.
  bool run_frames_until(const std::function<bool()>& done, double timeout_s) {
    return wait_until(
        [&] {
          watch_job_failures(*app);
          return done();
        },
        timeout_s);
  }
  // One frame of the window as far as the jobs go: the job watch, the toasts going by their own
  // time, and the status line drawn as the window's bottom bar. Gives the texts the line drew.
  std::string frame() {
    watch_job_failures(*app);
    expire_toasts(app->toasts, now_s());
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 912));
    ImGui::SetNextWindowSize(ImVec2(1600, 28));
    ImGui::Begin("status", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::LogToBuffer();
    status_bar(*app);
    std::string drawn = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
    return drawn;
  }
  // Runs frames until `done` holds; `drawn` keeps what the status line drew in the last one.
  bool frames_until(const std::function<bool()>& done, double timeout_s) {
    return wait_until(
        [&] {
          drawn = frame();
          return done();
        },
        timeout_s);
  }
  bool drew(std::string_view text) const { return drawn.find(text) != std::string::npos; }
  // GO LIVE to `nginx`, whose server then stops reading; END LIVE once the status line tells
  // that the stream is behind.
  void end_live_while_the_server_is_stalled(NginxRtmp& nginx) {
    app->settings.destinations = {main_destination(nginx)};
    go_live(*app);
    ASSERT_TRUE(app->stream) << all_toasts();
    ASSERT_TRUE(frames_until(
        [&] { return !app->stream || (stream_is_live(*app) && nginx.frames_received("mainKEY-1234") > 30); }, 60.0));
    ASSERT_TRUE(app->stream) << all_toasts();
    nginx.pause();
    ASSERT_TRUE(frames_until([&] { return drew(" s behind"); }, 30.0)) << drawn;
    end_live(*app);
    ASSERT_TRUE(app->ending_stream);
  }
  // A toast told (in the last frame) since the stream's end still shows.
  bool told_while_ending(std::string_view text) const { return app->ending_stream && has_toast(text); }
  // The destination every test streams to: the local receiver, under a key of its own.
  static Destination main_destination(const NginxRtmp& nginx) {
    Destination main;
    main.service = "custom";
    main.name = "Main";
    main.server = nginx.server_url();
    main.key = "mainKEY-1234";
    return main;
  }
  bool has_toast(std::string_view text) const {
    for (const Toast& toast : app->toasts) {
      if (toast.text == text) return true;
    }
    return false;
  }
  std::string all_toasts() const {
    std::string text;
    for (const Toast& toast : app->toasts) text += toast.text + "\n";
    return text;
  }

  TempDir dir;
  std::unique_ptr<App> app;
  std::string drawn;  // what the status line drew in the last frame
};

TEST_F(LiveJobsTest, GoingLiveReachesTheReceiverAndEndingLeavesNoFfmpeg) {
  NginxRtmp nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.error();
  Destination main = main_destination(nginx);
  Destination off = main;
  off.name = "Switched off";
  off.enabled = false;
  app->settings.destinations = {main, off};

  go_live(*app);
  ASSERT_TRUE(app->stream) << all_toasts();
  EXPECT_TRUE(has_toast("Going live on 1 destination")) << all_toasts();
  EXPECT_EQ(app->stream->label, "Live on Main");
  const std::shared_ptr<Encoder> stream = app->stream;
  ASSERT_TRUE(run_frames_until(
      [&] {
        const EncoderState state = stream->state_copy();
        return !app->stream || (state.status.kind == EncoderStatus::Kind::Live && state.frames >= 45);
      },
      60.0));
  ASSERT_TRUE(app->stream) << all_toasts();
  EXPECT_TRUE(stream_is_live(*app));
  EXPECT_TRUE(app->engine->snapshot().is_live);  // the LIVE badge
  EXPECT_TRUE(wait_until([&] { return std::filesystem::file_size(nginx.recording("mainKEY-1234")) > 0; }, 10.0));

  end_live(*app);
  EXPECT_FALSE(app->stream);
  EXPECT_FALSE(app->engine->snapshot().is_live);
  ASSERT_TRUE(frames_until([&] { return !app->ending_stream; }, 30.0));
  EXPECT_TRUE(has_toast(kEnded)) << all_toasts();
  EXPECT_TRUE(wait_until([] { return ffmpeg_children().empty(); }, 20.0)) << "FFmpeg still runs after the end";
  EXPECT_TRUE(stream->wait_finished(20.0));
  EXPECT_EQ(all_toasts().find("mainKEY-1234"), std::string::npos);
}

// GO LIVE with "record with live" and one destination left out for its key; then the only
// receiver dies.
TEST_F(LiveJobsTest, GoingLiveRecordsTooAndAFailureAfterwardsIsTold) {
  NginxRtmp nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.error();
  Destination main = main_destination(nginx);
  Destination spaced = main;
  spaced.name = "Church site";
  spaced.key = "abcd efgh";
  app->settings.destinations = {spaced, main};
  app->settings.record_with_live = true;

  go_live(*app);
  ASSERT_TRUE(app->stream) << all_toasts();
  EXPECT_TRUE(has_toast("Going live without Church site (its stream key has a space in it). Fix it in "
                        "Stream setup."))
      << all_toasts();
  EXPECT_TRUE(has_toast("Going live on 1 destination")) << all_toasts();
  EXPECT_EQ(app->stream->dest_names, std::vector<std::string>{"Main"});
  ASSERT_TRUE(app->recording) << all_toasts();
  EXPECT_TRUE(has_toast("Recording to " + *app->recording->record_path)) << all_toasts();
  const std::shared_ptr<Encoder> recording = app->recording;
  ASSERT_TRUE(run_frames_until(
      [&] {
        return !app->stream || (app->stream->state_copy().status.kind == EncoderStatus::Kind::Live &&
                                recording->state_copy().frames > 0);
      },
      60.0));
  ASSERT_TRUE(app->stream) << all_toasts();

  nginx.kill();
  ASSERT_TRUE(run_frames_until([&] { return !app->stream; }, 60.0)) << all_toasts();
  const std::string why =
      "the connection to Main was lost: its server closed it. Check the internet connection, then go live again.";
  EXPECT_TRUE(has_toast("The live stream stopped: " + why)) << all_toasts();
  EXPECT_FALSE(app->engine->snapshot().is_live);
  // The recording goes on, and the status line says so beside why the stream stopped.
  EXPECT_EQ(app->recording, recording);
  EXPECT_TRUE(recording->is_running());
  const std::optional<StreamPart> part = stream_part(*app);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->text, "Not live: " + why);
  EXPECT_EQ(part->tone, StreamPart::Tone::Error);
  EXPECT_EQ(part->aside, kRecordingGoesOn);
  EXPECT_EQ(all_toasts().find("mainKEY-1234"), std::string::npos);
}

// A server that accepts the connection and never answers: the stream runs, but nothing says it
// is live (no LIVE badge) until a server has taken it.
TEST_F(LiveJobsTest, NothingSaysLiveWhileTheServerHasNotAnswered) {
  SilentServer silent;
  Destination quiet;
  quiet.service = "custom";
  quiet.name = "Quiet";
  quiet.server = fmt::format("rtmp://127.0.0.1:{}/live", silent.port());
  quiet.key = "quietKEY-1234";
  app->settings.destinations = {quiet};

  go_live(*app);
  ASSERT_TRUE(app->stream) << all_toasts();
  const std::shared_ptr<Encoder> stream = app->stream;
  // The encoder makes stream that waits for the server.
  ASSERT_TRUE(run_frames_until([&] { return !app->stream || stream->state_copy().frames >= 15; }, 60.0));
  ASSERT_TRUE(app->stream) << all_toasts();
  EXPECT_EQ(stream->state_copy().status.kind, EncoderStatus::Kind::Starting);
  EXPECT_FALSE(stream_is_live(*app));
  EXPECT_FALSE(app->engine->snapshot().is_live);
}

// Two destinations, one of whose receivers dies mid-stream: its loss is told once, by name and
// why, and the stream goes on to the other.
TEST_F(LiveJobsTest, ADestinationLostMidStreamIsToldOnce) {
  NginxRtmp main_nginx;
  NginxRtmp backup_nginx;
  ASSERT_TRUE(main_nginx.ok()) << main_nginx.error();
  ASSERT_TRUE(backup_nginx.ok()) << backup_nginx.error();
  Destination main = main_destination(main_nginx);
  Destination backup = main_destination(backup_nginx);
  backup.name = "Backup";
  backup.key = "backupKEY-5678";
  app->settings.destinations = {main, backup};

  go_live(*app);
  ASSERT_TRUE(app->stream) << all_toasts();
  const std::shared_ptr<Encoder> stream = app->stream;
  ASSERT_TRUE(run_frames_until(
      [&] {
        return !app->stream || (stream_is_live(*app) && backup_nginx.frames_received("backupKEY-5678") > 30);
      },
      60.0));
  ASSERT_TRUE(app->stream) << all_toasts();

  backup_nginx.kill();
  const std::string lost_text =
      "The connection to Backup was lost: its server closed it. The stream goes on to Main.";
  const auto lost_toasts = [&] {
    size_t count = 0;
    for (const Toast& toast : app->toasts) count += toast.text == lost_text;
    return count;
  };
  ASSERT_TRUE(run_frames_until([&] { return !app->stream || lost_toasts() > 0; }, 60.0)) << all_toasts();
  ASSERT_EQ(app->stream, stream) << all_toasts();
  // The main destination still takes stream, and the loss is not told again meanwhile.
  const uint64_t main_bytes = main_nginx.bytes_received("mainKEY-1234");
  ASSERT_TRUE(run_frames_until([&] { return main_nginx.bytes_received("mainKEY-1234") > main_bytes + 20000; }, 30.0));
  EXPECT_EQ(lost_toasts(), 1u) << all_toasts();
  for (const Toast& toast : app->toasts) {
    if (toast.text == lost_text) {
      EXPECT_TRUE(toast.error);
    }
  }
  EXPECT_TRUE(stream_is_live(*app));
  const EncoderState state = stream->state_copy();
  EXPECT_EQ(stream_status_text(true, 0, 1.0f, 0, 0, state.failed, stream->dest_names).text,
            "Live on Main · 1.00x · lost: Backup");
}

// GO LIVE to a port where nothing listens: why it is not live stays in the status line, in the
// same words as its toast, after the toast has gone by itself and the stream's end is long gone,
// until the next GO LIVE.
TEST_F(LiveJobsTest, AFailedGoLiveStaysToldUntilTheNextGoLive) {
  Destination closed;
  closed.service = "custom";
  closed.name = "Main";
  closed.server = fmt::format("rtmp://127.0.0.1:{}/live", free_port());
  closed.key = "mainKEY-1234";
  app->settings.destinations = {closed};

  go_live(*app);
  ASSERT_TRUE(app->stream) << all_toasts();
  ASSERT_TRUE(frames_until([&] { return !app->stream && !app->ending_stream; }, 60.0)) << all_toasts();
  const std::string why =
      "could not connect to Main. Check the internet connection and the server address and stream key in "
      "Stream setup, then go live again.";
  const std::string stopped = "The live stream stopped: " + why;
  EXPECT_TRUE(has_toast(stopped)) << all_toasts();
  ASSERT_TRUE(frames_until([&] { return !has_toast(stopped); }, kErrorToastSeconds + 30.0)) << all_toasts();
  EXPECT_TRUE(drew("Not live: " + why)) << drawn;
  const std::optional<StreamPart> part = stream_part(*app);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->tone, StreamPart::Tone::Error);
  EXPECT_FALSE(part->red_dot);
  EXPECT_FALSE(drew(kRecordingGoesOn)) << drawn;  // nothing records

  // The next GO LIVE, to two servers that take the stream: the line is about that stream now,
  // its names joined as everywhere else.
  NginxRtmp main_nginx, backup_nginx;
  ASSERT_TRUE(main_nginx.ok()) << main_nginx.error();
  ASSERT_TRUE(backup_nginx.ok()) << backup_nginx.error();
  Destination main = main_destination(main_nginx);
  Destination backup = main_destination(backup_nginx);
  backup.name = "Church site";
  backup.key = "backupKEY-5678";
  app->settings.destinations = {main, backup};
  go_live(*app);
  ASSERT_TRUE(app->stream) << all_toasts();
  drawn = frame();
  EXPECT_TRUE(drew("Connecting to Main and Church site…")) << drawn;
  EXPECT_FALSE(drew("Not live")) << drawn;
  ASSERT_TRUE(frames_until([&] { return !app->stream || stream_is_live(*app); }, 60.0)) << all_toasts();
  ASSERT_TRUE(app->stream) << all_toasts();
  drawn = frame();
  EXPECT_TRUE(drew("Live on Main and Church site")) << drawn;
  EXPECT_TRUE(stream_part(*app)->red_dot);
}

// END LIVE while the only server has stopped reading: the end waits for it, told as being sent
// and never as ended, until the server reads again and takes it.
TEST_F(LiveJobsTest, TheEndIsToldOnlyOnceAStalledServerHasTakenIt) {
  NginxRtmp nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.error();
  ASSERT_NO_FATAL_FAILURE(end_live_while_the_server_is_stalled(nginx));
  const std::shared_ptr<Encoder> ending = app->ending_stream;
  EXPECT_FALSE(has_toast(kEnded)) << all_toasts();
  bool told_early = false;
  ASSERT_TRUE(frames_until(
      [&] {
        told_early |= told_while_ending(kEnded);
        return drew("Sending the last ") || !app->ending_stream;
      },
      30.0))
      << drawn;
  ASSERT_TRUE(app->ending_stream) << "the end did not wait for the stalled server";

  nginx.resume();
  ASSERT_TRUE(frames_until(
      [&] {
        told_early |= told_while_ending(kEnded);
        return !app->ending_stream;
      },
      60.0))
      << drawn;
  EXPECT_FALSE(told_early) << "told ended while the end was still being sent";
  EXPECT_TRUE(has_toast(kEnded)) << all_toasts();
  EXPECT_TRUE(ending->state_copy().missed_end.empty());
  EXPECT_FALSE(std::any_of(app->toasts.begin(), app->toasts.end(), [](const Toast& t) { return t.error; }))
      << all_toasts();
}

// END LIVE while the only server has stopped reading for good: the end is given up after its
// bound, and then told as ended, with what the server may have missed, not as certainly lost.
TEST_F(LiveJobsTest, AnEndTheServerNeverTakesIsToldAsEndedAndPerhapsMissed) {
  NginxRtmp nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.error();
  ASSERT_NO_FATAL_FAILURE(end_live_while_the_server_is_stalled(nginx));
  bool told_early = false;
  ASSERT_TRUE(frames_until(
      [&] {
        told_early |= told_while_ending(kEnded);
        return !app->ending_stream;
      },
      kRelayEndSeconds + 30.0))
      << drawn;
  EXPECT_FALSE(told_early) << "told ended while the end was still being sent";
  EXPECT_TRUE(has_toast(kEnded)) << all_toasts();
  const auto missed = std::find_if(app->toasts.begin(), app->toasts.end(),
                                   [](const Toast& t) { return t.text.starts_with("Main may have missed "); });
  ASSERT_TRUE(missed != app->toasts.end()) << all_toasts();
  EXPECT_TRUE(missed->error);
  nginx.resume();
}

TEST_F(LiveJobsTest, ARecordingIsToldSavedOnlyOnceFfmpegHasFinishedIt) {
  start_recording(*app);
  ASSERT_TRUE(app->recording) << all_toasts();
  const std::shared_ptr<Encoder> first = app->recording;
  ASSERT_TRUE(first->record_path);
  const std::string first_path = *first->record_path;
  EXPECT_TRUE(has_toast("Recording to " + first_path));
  ASSERT_TRUE(run_frames_until([&] { return !app->recording || first->state_copy().frames >= 30; }, 60.0));
  ASSERT_TRUE(app->recording) << all_toasts();

  stop_recording(*app);
  EXPECT_FALSE(app->recording);
  // A new recording started at once gets a file of its own beside the one still being finished.
  start_recording(*app);
  ASSERT_TRUE(app->recording) << all_toasts();
  const std::string second_path = *app->recording->record_path;
  EXPECT_NE(second_path, first_path);

  const std::string saved = "Recording saved: " + first_path;
  EXPECT_FALSE(has_toast(saved));  // FFmpeg is still closing the file
  ASSERT_TRUE(run_frames_until([&] { return has_toast(saved); }, 30.0)) << all_toasts();
  EXPECT_TRUE(first->state_copy().status.is_final());
  EXPECT_TRUE(first->wait_finished(20.0));

  // The file is complete: FFmpeg reads it back.
  auto probe = run_and_capture({find_program("ffprobe"), "-v", "error", "-show_entries", "stream=codec_name",
                                "-of", "csv=p=0", first_path},
                               30.0);
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->status.success()) << probe->err;
  EXPECT_NE(probe->out.find("h264"), std::string::npos) << probe->out;

  stop_recording(*app);
  ASSERT_TRUE(run_frames_until([&] { return app->finishing_recordings.empty(); }, 30.0));
  EXPECT_TRUE(has_toast("Recording saved: " + second_path));
}

}  // namespace
}  // namespace vesperine::test
