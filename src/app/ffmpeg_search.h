// Looking for FFmpeg again from the Stream setup window ("Look again", a chosen FFmpeg file).
// The search runs FFmpeg several times, so it runs on an "ffmpeg-search" worker and the UI
// takes its answer up in a later frame.
#pragma once

#include <optional>

#include "media/ffmpeg_probe.h"
#include "util/channel.h"

namespace vesperine {

struct App;

struct FfmpegSearch {
  Receiver<std::optional<FfmpegInfo>> result;
  bool announce = false;  // "Look again" says what it found; a chosen file does not
};

// Searches with Settings.ffmpeg_path, unless a search is already running.
void start_ffmpeg_search(App& app, bool announce);
bool ffmpeg_search_running(const App& app);
// For a feature that needs FFmpeg while none is known yet but a search runs (at start, the
// first second or so): toasts that it is still being looked for and answers true, so the
// feature neither calls FFmpeg missing nor opens the setup. False otherwise.
bool tell_ffmpeg_still_looked_for(App& app);
// Once per frame: stores a finished search's answer as App.ffmpeg and in the engine's shared
// FFmpeg path; with `announce`, toasts "FFmpeg found" or the error "Still can't find FFmpeg".
void finish_ffmpeg_search(App& app);

}  // namespace vesperine
