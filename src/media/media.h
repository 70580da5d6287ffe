// The media source manager: one FFmpeg capture per wanted camera, screen, window or video, the
// newest RGBA frame of each, and a short operator message per source.
//
// Threads:
// - sync_sources: the compositor thread, after every render, with no engine lock held. It never
//   waits for a child process: stopped sources are killed and reaped on the "media-reaper"
//   thread.
// - latest_frame: the compositor and the UI, at the same time.
// - everything else: the UI thread.
// - per running source one reader thread and one error watcher per FFmpeg run (capture_reader.h).
// Locks (each private, taken one at a time except as noted): sources, then under it one at a
// time the message map, a source's frame or child slot, the active-screen slot and the sound
// calls. The crop cache is never taken while sources is held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/capture_frame.h"
#include "media/capture_inputs.h"
#include "media/capture_messages.h"
#include "util/shared_value.h"

namespace vesperine {

class Audio;

// Sources the compositor wants: key -> flag byte (bit 0: a video drawn with sound). Only the
// keys matter to the manager; a video key carries its own loop and sound digits.
using WantedSources = std::map<std::string, uint8_t>;

struct MediaOptions {
  // Capture candidate tables; null means the Linux tables (v4l2 and x11grab).
  std::shared_ptr<const CaptureInputs> inputs;
  // A candidate that has not delivered its first frame after this long is given up for the next
  // one (the last candidate keeps waiting).
  double first_frame_deadline_s = 8.0;
  // The process clock in seconds; null means now_s(). Tests drive expiry with their own clock.
  std::function<double()> clock;
};

struct SourceWait {
  bool waiting = false;  // the source runs but has no frame yet
  double seconds = 0;    // since it was started; meaningful only while waiting
};

class Media {
 public:
  Media(FfmpegPathHandle ffmpeg_path, std::shared_ptr<Audio> audio, MediaOptions options = {});
  ~Media();  // stops every source
  Media(const Media&) = delete;
  Media& operator=(const Media&) = delete;

  // Keeps every wanted source running, starts the missing ones, chooses the one screen capture,
  // restarts a source whose size changed and stops sources unwanted for more than 1.5 s.
  // Screens are captured at no less than 1920x1080, everything else at width x height.
  void sync_sources(const WantedSources& wanted, const std::vector<std::string>& on_air,
                    uint32_t width, uint32_t height);
  // From now on nothing starts; every running source is stopped.
  void stop_all_sources();
  // Forgets a source at once (the next sync starts it afresh) and removes its messages.
  void close_source(std::string_view key);

  // The newest frame of the key's source; null when it does not run or has no frame yet. The
  // same object is returned until a new frame arrives. A window key gives a 1280x720 crop of
  // its screen's frame. Never starts a source.
  CaptureFramePtr latest_frame(std::string_view key);

  SourceWait source_waiting(std::string_view key) const;
  std::optional<std::string> active_screen_key() const;
  // True for every key that is not a screen key; for a screen key, true when it is the active one.
  bool is_current_screen(std::string_view key) const;
  // A screen key that is not the active one while some screen is on air.
  bool other_screen_on_air(std::string_view key) const;
  // The message under the key as passed, else under its normalised key.
  std::optional<std::string> source_error(std::string_view key) const;

  // The source selected in the cameras and screens panel; rewritten by the UI every frame.
  void set_selected_source(std::optional<std::string> key);
  std::optional<std::string> selected_source() const;

  // A copy of the operator message of every source that is open now, by key: a source that was
  // stopped takes its message with it.
  std::map<std::string, std::string> errors() const;

  // The newest operator message of a source that is on an output now (the status line): a
  // source no longer shown takes its message off the line, even while it is kept open.
  std::optional<SourceMessage> newest_on_air_message() const;

  // The capture listing's name-to-index directory (installed once by the application).
  void set_device_lookup(std::shared_ptr<CaptureDeviceLookup> lookup);

  // Number of running source handles (tests and diagnostics).
  size_t source_count() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace vesperine
