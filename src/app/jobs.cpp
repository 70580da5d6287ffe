// The live stream and recording jobs: checking that a job can start, building what FFmpeg
// must do, handing the encoder to the engine, stopping it and watching it every frame.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/actions.h"
#include "app/app.h"
#include "app/ffmpeg_search.h"
#include "audio/audio.h"
#include "stream/destinations.h"
#include "stream/loss_texts.h"
#include "ui_outputs/ending_texts.h"
#include "util/local_time.h"
#include "util/text.h"
#include "util/time.h"
#include "util/wording.h"

namespace vesperine {

namespace {

EncoderJob base_job(const App& app) {
  EncoderJob job;
  job.ffmpeg_path = app.ffmpeg ? app.ffmpeg->path : std::string();
  job.encoder = app.settings.encoder;
  job.canvas = app.engine->snapshot().canvas;
  job.bitrate_kbps = app.settings.bitrate_kbps;
  job.hd1080 = app.settings.quality == Quality::Hd1080;
  job.stats_period = app.ffmpeg ? app.ffmpeg->stats_period : true;
  return job;
}

// "A (no stream key). Fix it in Stream setup." or "A (...) and B (...). Fix them in Stream
// setup."
std::string left_out_text(const std::vector<std::string>& left_out) {
  return fmt::format("{}. Fix {} in Stream setup.", join_names(left_out), one_or_many(left_out.size(), "it", "them"));
}

void open_setup(App& app, SetupTab tab) {
  app.setup_open = true;
  app.setup_tab = tab;
}

// Stops the live stream's encoder; its destinations still get what is queued for them
// (relays.h), and until they have it, it is the ending stream.
void end_stream_job(App& app) {
  auto stream = std::move(app.stream);
  app.stream.reset();
  if (!stream) return;
  stream->stop(*app.engine->audio());
  app.ending_stream = std::move(stream);
}

// The ending stream: once its destinations have what they can get, an end that END LIVE asked
// for is told, then anything they missed. Never before: ENDING… still shows until then.
void watch_ending_stream(App& app) {
  std::vector<MissedEnd> missed_end;
  if (app.ending_stream) {
    if (!app.ending_stream->wait_finished(0.0)) {
      // Look again soon: the top bar and the status line tell how the end goes.
      if (app.host) app.host->repaint()->request_after(0.25, now_s());
      return;
    }
    missed_end = app.ending_stream->state_copy().missed_end;
    app.ending_stream.reset();
  }
  if (std::exchange(app.tell_stream_ended, false)) push_toast(app, "The live stream has ended", false);
  for (const MissedEnd& missed : missed_end) push_toast(app, missed_end_text(missed), true);
}

// The engine's live flag (the LIVE badge on the stream picture) follows stream_is_live.
void show_live_state(App& app) {
  const bool live = stream_is_live(app);
  if (app.engine->snapshot().is_live == live) return;
  if (live) {
    app.engine->live_on();
  } else {
    app.engine->live_off();
  }
}

// Each destination given up while the stream goes on to others is told once, by name, with why
// and who the stream goes on to. The last one is not: the stream then fails and says so.
void tell_lost_destinations(App& app) {
  const Encoder& stream = *app.stream;
  if (stream.state->edit([](const EncoderState& s) { return s.failed.size(); }) <= app.lost_destinations_told) return;
  const EncoderState state = stream.state_copy();
  if (state.failed.size() >= stream.dest_names.size()) return;
  std::vector<std::string> going_on;
  for (size_t i = 0; i < stream.dest_names.size(); ++i) {
    if (std::find(state.failed.begin(), state.failed.end(), i) == state.failed.end()) {
      going_on.push_back(stream.dest_names[i]);
    }
  }
  for (size_t i = app.lost_destinations_told; i < state.failed.size() && i < state.failed_why.size(); ++i) {
    if (state.failed[i] >= stream.dest_names.size()) continue;
    push_toast(app, lost_destination_text({stream.dest_names[state.failed[i]], state.failed_why[i]}, going_on), true);
  }
  app.lost_destinations_told = state.failed.size();
}

// A live stream that failed to start or stopped by itself: told now, and kept for the status
// line until the next GO LIVE.
void tell_stream_stopped(App& app, const std::string& why) {
  app.stream_stopped_why = why;
  push_toast(app, fmt::format("The live stream stopped: {}", why), true);
}

}  // namespace

std::string recording_file_path(const std::string& folder, const std::string& date_time) {
  namespace fs = std::filesystem;
  const fs::path dir(folder);
  fs::path path = dir / fmt::format("Service {}.mp4", date_time);
  std::error_code ignored;
  // Two recordings started in the same second must not share a file.
  for (int n = 2; fs::exists(path, ignored) && n < 1000; ++n) {
    path = dir / fmt::format("Service {} ({}).mp4", date_time, n);
  }
  return path.string();
}

bool stream_is_live(const App& app) {
  return app.stream && app.stream->state->edit([](const EncoderState& s) {
    return s.status.kind == EncoderStatus::Kind::Live;
  });
}

void go_live(App& app) {
  // The quit would not wait for a stream started on its way out.
  if (app.quitting) return;
  if (app.ending_stream) {
    push_toast(app, "The last stream is still sending its end. GO LIVE again once it has finished.", false);
    return;
  }
  if (tell_ffmpeg_still_looked_for(app)) return;
  // What the last stream's failure said is over once the operator tries again.
  app.stream_stopped_why.reset();
  if (!app.ffmpeg) {
    push_toast(app, "Vesperine needs FFmpeg to stream. Open Stream setup to add it.", true);
    open_setup(app, SetupTab::QualityFfmpeg);
    return;
  }
  std::vector<Destination> usable;
  std::vector<std::string> left_out;  // "{name} ({why})" of each switched-on one that is not
  for (const Destination& d : app.settings.destinations) {
    if (destination_is_usable(d)) {
      usable.push_back(d);
    } else if (d.enabled) {
      left_out.push_back(fmt::format("{} ({})", d.name, destination_unusable_reason(d)));
    }
  }
  if (usable.empty()) {
    push_toast(app,
               left_out.empty() ? std::string("Add a destination and paste its stream key first.")
                                : "Can't go live: " + left_out_text(left_out),
               true);
    open_setup(app, SetupTab::WhereToStream);
    return;
  }
  // Told at once, beside the stream going on to the others.
  if (!left_out.empty()) push_toast(app, "Going live without " + left_out_text(left_out), true);
  ensure_mic_started(app);
  EncoderJob job = base_job(app);
  job.relay_outputs = stream_relay_outputs(usable);
  std::vector<std::string> names;
  for (const Destination& d : usable) {
    names.push_back(d.name);
    job.secrets.emplace_back(trim(d.key));
  }
  job.label = "Live on " + join_names(names);
  job.dest_names = names;
  auto started = start_encoder(std::move(job), *app.engine->audio());
  if (!started) {
    app.stream_stopped_why = started.error();
    push_toast(app, started.error(), true);
    return;
  }
  app.engine->add_encoder(started.value());
  app.stream = started.value();
  app.lost_destinations_told = 0;
  // The LIVE badge waits for a server to take the stream (watch_job_failures).
  push_toast(app, "Going live on " + count_of(usable.size(), "destination", "destinations"), false);
  if (app.settings.record_with_live && !(app.recording && app.recording->is_running())) {
    start_recording(app);
  }
}

void end_live(App& app) {
  end_stream_job(app);
  show_live_state(app);
  if (app.settings.record_with_live) stop_recording(app);
  app.tell_stream_ended = true;
  watch_ending_stream(app);
}

void start_recording(App& app) {
  if (app.quitting) return;
  if (tell_ffmpeg_still_looked_for(app)) return;
  if (!app.ffmpeg) {
    push_toast(app, "Recording needs FFmpeg. Open Stream setup to add it.", true);
    open_setup(app, SetupTab::QualityFfmpeg);
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(app.settings.record_dir, error);
  if (error) {
    push_toast(app, fmt::format("Can't use the recording folder: {}", utf8_lossy(error.message())), true);
    return;
  }
  ensure_mic_started(app);
  const std::string path =
      recording_file_path(app.settings.record_dir, format_local_time_now("%Y-%m-%d %H-%M-%S"));
  EncoderJob job = base_job(app);
  job.output_args = recording_output_args(path);
  job.label = "Recording";
  job.record_path = path;
  job.bitrate_kbps = recording_bitrate_kbps(app.settings.bitrate_kbps);
  auto started = start_encoder(std::move(job), *app.engine->audio());
  if (!started) {
    push_toast(app, started.error(), true);
    return;
  }
  app.engine->add_encoder(started.value());
  app.recording = started.value();
  push_toast(app, fmt::format("Recording to {}", path), false);
}

void stop_recording(App& app) {
  auto recording = std::move(app.recording);
  app.recording.reset();
  if (!recording) return;
  recording->stop(*app.engine->audio());
  // "Recording saved" is told once FFmpeg has finished the file (watch_job_failures).
  if (recording->record_path) app.finishing_recordings.push_back(std::move(recording));
}

std::optional<std::string> take_job_failure(const Encoder& encoder) {
  const EncoderStatus status = encoder.state_copy().status;
  switch (status.kind) {
    case EncoderStatus::Kind::Stopped: return std::string("the encoder closed");
    case EncoderStatus::Kind::Failed: return status.text;
    default: return std::nullopt;
  }
}

namespace {

// Recordings the operator stopped: told as saved once their FFmpeg has ended.
void watch_finishing_recordings(App& app) {
  auto& list = app.finishing_recordings;
  for (auto it = list.begin(); it != list.end();) {
    const EncoderStatus status = (*it)->state_copy().status;
    if (!status.is_final()) {
      ++it;
      continue;
    }
    const std::string& path = *(*it)->record_path;
    if (status.kind == EncoderStatus::Kind::Failed) {
      push_toast(app, fmt::format("Recording stopped: {}. What was recorded is saved in {}", status.text, path), true);
    } else {
      push_toast(app, fmt::format("Recording saved: {}", path), false);
    }
    it = list.erase(it);
  }
  // Look again soon, even when nothing else asks for a frame.
  if (!list.empty() && app.host) app.host->repaint()->request_after(0.25, now_s());
}

}  // namespace

void watch_job_failures(App& app) {
  watch_finishing_recordings(app);
  watch_ending_stream(app);
  if (app.stream) {
    if (auto failure = take_job_failure(*app.stream)) {
      end_stream_job(app);
      tell_stream_stopped(app, *failure);
    } else {
      tell_lost_destinations(app);
    }
  }
  show_live_state(app);
  if (app.recording) {
    if (auto failure = take_job_failure(*app.recording)) {
      auto recording = std::move(app.recording);
      app.recording.reset();
      recording->stop(*app.engine->audio());
      if (recording->record_path) {
        push_toast(app,
                   fmt::format("Recording stopped: {}. What was recorded is saved in {}", *failure,
                               *recording->record_path),
                   true);
      }
    }
  }
}

void locate_ffmpeg(App& app) {
  app.ffmpeg = find_ffmpeg(app.settings.ffmpeg_path);
  app.engine->ffmpeg_path()->set(app.ffmpeg ? app.ffmpeg->path : std::string());
}

}  // namespace vesperine
