/*
 * Keeps one running FFmpeg reader per wanted source and hands out the newest picture of each.
 * sync_sources decides which sources should run, starts and stops them, and lets unwanted ones
 * linger briefly; readers run on detached threads and share only reference-counted slots, flags
 * and messages with the map, so they may outlive it. At most one screen is captured at a time, and
 * window pictures are cut from its frames in latest_frame and cached. Callers need to sync
 * repeatedly, because expiry is checked only there. After stop_all_sources nothing can be started
 * again.
 */
#include "media/media.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "audio/audio.h"
#include "media/capture_reader.h"
#include "media/process_reaper.h"
#include "media/source_keys.h"
#include "media/window_crop.h"
#include "util/time.h"
#include "util/shared_value.h"

namespace vesperine {

namespace {

// Seconds a source may go unwanted before sync_sources stops it; one wanted again in time goes on
// without a restart.
constexpr double kExpirySeconds = 1.5;
constexpr float kResizeFadeSeconds = 0.2f;
constexpr float kExpiryFadeSeconds = 0.4f;
constexpr float kVideoFadeInSeconds = 0.15f;
// Screens are captured at least this large, since window pictures are cut out of the screen's
// frame.
constexpr uint32_t kMinScreenWidth = 1920;
constexpr uint32_t kMinScreenHeight = 1080;
// Window crops kept (least recently used dropped beyond it): one 1280x720 picture each.
constexpr size_t kMaxCrops = 16;

struct SourceHandle {
  // Set only for a video with sound; names the channel to fade when the source goes.
  std::optional<std::string> audio_channel;
  std::shared_ptr<FrameSlot> frame;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<ProcessSlot> process;
  // Both times come from Impl::now(). `last_wanted` moves on with each sync that wants the source,
  // while `started` stays and is what source_waiting measures from.
  double last_wanted = 0;
  double started = 0;
  // The size asked for at the start; a sync that wants another size replaces the source.
  uint32_t width = 0;
  uint32_t height = 0;
};

struct CropEntry {
  uint64_t source_serial = 0;  // the screen frame it was cut from
  CaptureFramePtr frame;
  uint64_t last_used = 0;  // a use counter, for dropping the least recently used
};

}  // namespace

struct Media::Impl {
  // Immutable after construction.
  FfmpegPathHandle ffmpeg_path;
  // May be null, in which case videos play without sound.
  std::shared_ptr<Audio> audio;
  std::shared_ptr<const CaptureInputs> inputs;
  double first_frame_deadline_s = 8.0;
  std::function<double()> clock;
  const std::shared_ptr<SourceMessages> messages = std::make_shared<SourceMessages>();
  ProcessReaper reaper;  // thread-safe by itself
  std::atomic<bool> shutting_down{false};

  std::mutex sources_mutex;
  std::map<std::string, SourceHandle> sources;  // guarded by sources_mutex, by normalised key

  std::mutex crops_mutex;                  // never taken while sources_mutex is held
  std::map<std::string, CropEntry> crops;  // guarded by crops_mutex, by window key as passed
  uint64_t crop_uses = 0;                  // guarded by crops_mutex

  SharedValue<std::optional<std::string>> selected;
  SharedValue<std::optional<std::string>> active_screen;
  SharedValue<std::optional<std::string>> on_air_screen;
  // Normalised keys of the sources on an output at the last sync.
  SharedValue<std::set<std::string>> on_air;
  SharedValue<std::shared_ptr<CaptureDeviceLookup>> lookup;

  double now() const { return clock ? clock() : now_s(); }

  // Asks the reader to end and hands its FFmpeg to the reaper: never waits.
  void stop_source(SourceHandle& handle) {
    // The flag is set before the process leaves its slot, so a reader whose FFmpeg is killed can
    // already see that it was told to stop.
    handle.stop->store(true);
    reaper.reap(handle.process->take());
  }

  void fade(const SourceHandle& handle, float seconds) {
    if (audio && handle.audio_channel) audio->fade_out(*handle.audio_channel, seconds);
  }

  void start_source_locked(const std::string& key, uint32_t width, uint32_t height);
  CaptureFramePtr frame_of(const std::string& key);
};

// The caller holds sources_mutex and has removed any earlier source of this key, as the new handle
// would overwrite it without stopping it. Returning without storing a handle, as when no FFmpeg
// path is set, leaves the key free to be tried at the next sync.
void Media::Impl::start_source_locked(const std::string& key, uint32_t width, uint32_t height) {
  if (shutting_down.load()) return;
  const std::string path = ffmpeg_path ? ffmpeg_path->get() : std::string();
  if (path.empty()) return;
  if (key.size() < 2) return;

  SourceHandle handle;
  handle.frame = std::make_shared<FrameSlot>();
  handle.stop = std::make_shared<std::atomic<bool>>(false);
  handle.process = std::make_shared<ProcessSlot>();
  handle.width = width;
  handle.height = height;

  CaptureJob job;
  if (key.starts_with("c:") && is_screen_key(key) && !inputs->screen_capture_allowed()) {
    // The source is stored although no reader runs: errors() reports only keys that have a source,
    // and a stored one is not started again at each sync.
    messages->set(key, inputs->screen_blocked_message());
    handle.last_wanted = handle.started = now();
    sources[key] = std::move(handle);
    return;
  }
  if (key.starts_with("c:")) {
    job.device = key.substr(2);
    job.nobuffer = true;
  } else if (key.starts_with("v:")) {
    const VideoKeyParts video = parse_video_key(key);
    CaptureCandidate candidate;
    // "-re" makes FFmpeg read the file at its natural speed instead of as fast as it can. Like
    // "-stream_loop", it is an input option and has to come before "-i".
    candidate.args.push_back("-re");
    if (video.loop) {
      candidate.args.push_back("-stream_loop");
      candidate.args.push_back("-1");
    }
    candidate.args.push_back("-i");
    candidate.args.push_back(ffmpeg_file_input(video.path));
    job.candidates.push_back(std::move(candidate));
    job.input_file = video.path;
    // The sound does not come through the reader: Audio plays the same file on its own channel,
    // with the same loop setting.
    if (video.sound) {
      handle.audio_channel = sound_channel_key(key);
      if (audio) {
        audio->play_file(*handle.audio_channel, video.path, SoundKind::Media, 1.0f,
                         kVideoFadeInSeconds, video.loop);
      }
    }
  } else {
    return;
  }
  job.ffmpeg_path = path;
  job.key = key;
  job.base_filter = capture_base_filter(width, height);
  job.width = width;
  job.height = height;
  job.first_frame_deadline_s = first_frame_deadline_s;
  job.inputs = inputs;
  // The reader keeps the lookup it was started with; a later set_device_lookup reaches only
  // sources started after it.
  job.lookup = lookup.get();
  job.stop = handle.stop;
  job.messages = messages;
  job.process = handle.process;
  job.frame = handle.frame;
  // Clears the message of an earlier run before the thread exists, so that nothing the new reader
  // reports can be wiped.
  messages->erase(key);
  try {
    // Detached, so stopping a source never waits for its reader. The job holds shared pointers to
    // what the thread uses.
    std::thread(run_capture_source, std::move(job)).detach();
  } catch (const std::system_error&) {
    // No thread: the source stays without pictures, and the operator is told.
    messages->set(key, std::string(capture_text::kCouldNotStart));
  }
  handle.last_wanted = handle.started = now();
  sources[key] = std::move(handle);
}

CaptureFramePtr Media::Impl::frame_of(const std::string& key) {
  // The slot pointer is copied under the lock and read after it, so the slot stays alive even if
  // the source is removed meanwhile.
  std::shared_ptr<FrameSlot> slot;
  {
    std::lock_guard lock(sources_mutex);
    const auto it = sources.find(key);
    if (it == sources.end()) return nullptr;
    slot = it->second.frame;
  }
  return slot->get();
}

Media::Media(FfmpegPathHandle ffmpeg_path, std::shared_ptr<Audio> audio, MediaOptions options)
    : impl_(std::make_shared<Impl>()) {
  impl_->ffmpeg_path = std::move(ffmpeg_path);
  impl_->audio = std::move(audio);
  impl_->inputs = options.inputs ? std::move(options.inputs) : linux_capture_inputs();
  impl_->first_frame_deadline_s = options.first_frame_deadline_s;
  impl_->clock = std::move(options.clock);
}

Media::~Media() { stop_all_sources(); }

// Works in a fixed order: choose the one screen, stop the other screens, refresh or start what is
// wanted, then expire the rest. Keys are normalised first, and those that come out equal share one
// source.
void Media::sync_sources(const WantedSources& wanted, const std::vector<std::string>& on_air,
                         uint32_t width, uint32_t height) {
  Impl& m = *impl_;
  const double now = m.now();

  std::set<std::string> wanted2;
  for (const auto& [key, flags] : wanted) wanted2.insert(normalized_key(key));

  std::vector<std::string> on_air_screens;
  std::set<std::string> on_air_keys;
  for (const std::string& key : on_air) {
    if (is_screen_key(key)) on_air_screens.push_back(normalized_key(key));
    on_air_keys.insert(normalized_key(key));
  }
  m.on_air.set(std::move(on_air_keys));
  std::sort(on_air_screens.begin(), on_air_screens.end());

  std::optional<std::string> selected;
  // The operator's choice counts only if it is a screen and is wanted now.
  if (auto chosen = m.selected.get()) {
    std::string n = normalized_key(*chosen);
    if (is_screen_key(n) && wanted2.count(n) != 0) selected = std::move(n);
  }

  std::optional<std::string> first_wanted_screen;
  for (const std::string& key : wanted2) {  // a std::set iterates in byte order
    if (is_screen_key(key)) {
      first_wanted_screen = key;
      break;
    }
  }

  // A screen on air goes first, then the selected one, then the first wanted. With screens A and B
  // wanted and B selected, B is captured; once A is on air, A is.
  std::optional<std::string> screen;
  if (!on_air_screens.empty()) {
    screen = on_air_screens.front();
  } else if (selected) {
    screen = selected;
  } else {
    screen = first_wanted_screen;
  }
  m.on_air_screen.set(on_air_screens.empty() ? std::nullopt
                                             : std::optional<std::string>(on_air_screens.front()));

  // Drops the wanted screens that lost, or the start loop below would bring them up beside the
  // chosen one.
  for (auto it = wanted2.begin(); it != wanted2.end();) {
    it = is_screen_key(*it) && *it != screen ? wanted2.erase(it) : std::next(it);
  }

  std::lock_guard lock(m.sources_mutex);
  // Other screens stop at once, without the expiry delay, so that two screen captures do not run
  // side by side.
  for (auto it = m.sources.begin(); it != m.sources.end();) {
    if (is_screen_key(it->first) && it->first != screen) {
      m.stop_source(it->second);
      it = m.sources.erase(it);
    } else {
      ++it;
    }
  }
  m.active_screen.set(screen);

  for (const std::string& key : wanted2) {
    const bool is_screen = is_screen_key(key);
    // For a 1280x720 output a camera is read at 1280x720 and a screen at 1920x1080; for 3840x2160
    // both use the full size.
    const uint32_t w = is_screen ? std::max(width, kMinScreenWidth) : width;
    const uint32_t h = is_screen ? std::max(height, kMinScreenHeight) : height;
    if (const auto it = m.sources.find(key); it != m.sources.end()) {
      if (it->second.width == w && it->second.height == h) {
        it->second.last_wanted = now;
        continue;
      }
      // The frame size is fixed in the FFmpeg command line, so a new size needs a new process. A
      // video begins again from its start.
      m.stop_source(it->second);
      m.fade(it->second, kResizeFadeSeconds);
      m.sources.erase(it);
    }
    m.start_source_locked(key, w, h);
  }

  for (auto it = m.sources.begin(); it != m.sources.end();) {
    // The comparison is strict: a source last wanted at 10.0 is still kept at 11.5 and goes at
    // 11.6.
    if (wanted2.count(it->first) == 0 && now - it->second.last_wanted > kExpirySeconds) {
      m.stop_source(it->second);
      m.fade(it->second, kExpiryFadeSeconds);
      it = m.sources.erase(it);
    } else {
      ++it;
    }
  }
}

void Media::stop_all_sources() {
  Impl& m = *impl_;
  // Set before the lock is taken: a sync that is waiting for the lock then finds the flag and
  // starts nothing. It is not cleared again.
  m.shutting_down.store(true);
  std::lock_guard lock(m.sources_mutex);
  for (auto& [key, handle] : m.sources) m.stop_source(handle);
  m.sources.clear();
}

// Takes effect at once, without the expiry delay. A source still wanted is started again by the
// next sync.
void Media::close_source(std::string_view key) {
  Impl& m = *impl_;
  const std::string n = normalized_key(key);
  {
    std::lock_guard lock(m.sources_mutex);
    if (const auto it = m.sources.find(n); it != m.sources.end()) {
      m.stop_source(it->second);
      m.sources.erase(it);
    }
  }
  // Both spellings are cleared because source_error looks under both.
  m.messages->erase(std::string(key));
  m.messages->erase(n);
}

// A key that is no window goes straight to its source. For a window the screen's frame is fetched
// first, and sources_mutex is free again before crops_mutex is taken.
CaptureFramePtr Media::latest_frame(std::string_view key) {
  Impl& m = *impl_;
  const std::optional<WindowCrop> crop = normalize_source_key(key);
  if (!crop) return m.frame_of(std::string(key));
  const CaptureFramePtr screen = m.frame_of(crop->screen_key);
  if (!screen) return nullptr;

  std::lock_guard lock(m.crops_mutex);
  const std::string window_key(key);
  auto it = m.crops.find(window_key);
  // The cached cut is good only for the very frame it came from. Serial 0 never matches, so such a
  // frame is cut anew on each call.
  if (it != m.crops.end() && it->second.source_serial == screen->serial && screen->serial != 0) {
    it->second.last_used = ++m.crop_uses;
    return it->second.frame;
  }
  CropEntry entry{screen->serial, cut_window_crop(*screen, *crop), ++m.crop_uses};
  CaptureFramePtr result = entry.frame;
  m.crops[window_key] = std::move(entry);
  // One call adds at most one entry, so dropping one is enough. The new entry has the highest use
  // count and is not the one dropped.
  if (m.crops.size() > kMaxCrops) {
    auto oldest = std::min_element(
        m.crops.begin(), m.crops.end(),
        [](const auto& a, const auto& b) { return a.second.last_used < b.second.last_used; });
    m.crops.erase(oldest);
  }
  return result;
}

SourceWait Media::source_waiting(std::string_view key) const {
  Impl& m = *impl_;
  const std::string n = normalized_key(key);
  std::lock_guard lock(m.sources_mutex);
  const auto it = m.sources.find(n);
  // A source that is not running, or already has a picture, is not being waited for.
  if (it == m.sources.end() || it->second.frame->get()) return {};
  return {true, m.now() - it->second.started};
}

std::optional<std::string> Media::active_screen_key() const { return impl_->active_screen.get(); }

bool Media::is_current_screen(std::string_view key) const {
  // Cameras and videos do not compete for the single screen capture, so they count as current.
  if (!is_screen_key(key)) return true;
  const auto active = impl_->active_screen.get();
  return active && *active == normalized_key(key);
}

bool Media::other_screen_on_air(std::string_view key) const {
  if (!is_screen_key(key)) return false;
  const auto active = impl_->active_screen.get();
  // True only when the active screen is held by an output; one that is merely selected or first
  // wanted does not count.
  return active && *active != normalized_key(key) && impl_->on_air_screen.get().has_value();
}

std::optional<std::string> Media::source_error(std::string_view key) const {
  if (auto message = impl_->messages->get(std::string(key))) return message;
  return impl_->messages->get(normalized_key(key));
}

void Media::set_selected_source(std::optional<std::string> key) {
  impl_->selected.set(std::move(key));
}

std::optional<std::string> Media::selected_source() const { return impl_->selected.get(); }

std::map<std::string, std::string> Media::errors() const {
  std::map<std::string, std::string> messages = impl_->messages->copy();
  std::lock_guard lock(impl_->sources_mutex);
  // A message may outlast its source, for instance after expiry; those are left out of the copy
  // but stay stored.
  std::erase_if(messages, [&](const auto& entry) {
    return impl_->sources.count(normalized_key(entry.first)) == 0;
  });
  return messages;
}

std::optional<SourceMessage> Media::newest_on_air_message() const {
  // Judged by the outputs of the last sync, so a source that went on air since then is not counted
  // yet.
  const std::set<std::string> on_air = impl_->on_air.get();
  return impl_->messages->newest([&](const std::string& key) { return on_air.count(normalized_key(key)) != 0; });
}

void Media::set_device_lookup(std::shared_ptr<CaptureDeviceLookup> lookup) {
  impl_->lookup.set(std::move(lookup));
}

size_t Media::source_count() const {
  std::lock_guard lock(impl_->sources_mutex);
  return impl_->sources.size();
}

}  // namespace vesperine
