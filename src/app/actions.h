// Operator actions: what the panels, the keys and the per-frame update call when the operator
// does something that touches more than one part of the system. UI thread only; failures
// become toasts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/slide.h"

namespace vesperine {

struct App;
class Encoder;

void push_toast(App& app, std::string text, bool error);

// Puts the slide (or no slide) on the outputs the click target chooses.
void show_slide(App& app, const std::optional<Slide>& slide);
// Moves the live card by `step` (clamped to the deck) and shows it.
void step_slide(App& app, int step);
void ensure_mic_started(App& app);
void play_music(App& app, size_t track);
void start_break(App& app);
void end_break(App& app);
void import_files(App& app, const std::vector<std::string>& paths);
// Hands a copy of everything saved to the settings saver now (not with --fresh or in screenshot
// mode); the file is written on the saver's worker.
void save_now(App& app);
// Takes the outcomes of finished saves (once per frame): a failure is told once, and again only
// after a save has worked in between.
void show_save_outcomes(App& app);
void start_device_list_worker(App& app);
void open_capture_chooser(App& app);

// Live stream and recording jobs.
// Whether the live stream is on air: it runs and a destination's server has taken it (the
// encoder is Live). Every sign of "live" (top bar, monitor header and frame, status line, LIVE
// badge) follows this; a stream that runs without it is still connecting.
bool stream_is_live(const App& app);
void go_live(App& app);
// Ends the live stream; "The live stream has ended" is told once its destinations have been sent
// its end or given up (watch_job_failures), at once when nothing was streaming.
void end_live(App& app);
void start_recording(App& app);
void stop_recording(App& app);
// Why a job ended by itself, if it did.
std::optional<std::string> take_job_failure(const Encoder& encoder);
// Stops and reports jobs that ended by themselves, tells each destination the stream lost, and
// puts the LIVE badge on the stream picture or takes it off as stream_is_live says (once per
// frame).
void watch_job_failures(App& app);
void locate_ffmpeg(App& app);

// "Service {date time}.mp4" in the folder, or "Service {date time} (2).mp4" and so on when a
// recording of the same second already has that name.
std::string recording_file_path(const std::string& folder, const std::string& date_time);

}  // namespace vesperine
