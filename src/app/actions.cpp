/*
 * Carries out requests by calling the engine, its audio, the recording and the saver, and keeps
 * the matching fields of App in step. Stepping through the deck ends in show_slide, and a break
 * that wants music ends in play_music. Saves and the sound-device listing finish on other threads;
 * their results come back through channels, and show_save_outcomes empties the saver's without
 * waiting.
 */
#include "app/actions.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "app/app.h"
#include "app/ffmpeg_search.h"
#include "audio/audio.h"
#include "capture/displays.h"
#include "media/media.h"
#include "media/media_kind.h"
#include "media/source_keys.h"
#include "util/text.h"
#include "util/time.h"
#include "util/wording.h"

namespace vesperine {

void push_toast(App& app, std::string text, bool error) {
  vesperine::push_toast(app.toasts, std::move(text), error, now_s());
}

void show_slide(App& app, const std::optional<Slide>& slide) {
  if (slide && slide->media) {
    if (const auto* video = std::get_if<MediaRef::Video>(&slide->media->value); video && !video->looping) {
      // Showing the same non-looping video again starts it from its beginning.
      const LiveState live = app.engine->snapshot();
      // Either output counts, whatever the click target is. The source is closed before the engine
      // shows the slide, since an open one would play on from where it is.
      const bool on_air = live.outputs[0].slide == slide || live.outputs[1].slide == slide;
      if (on_air) app.engine->media().close_source(video_source_key(video->path, 0, video->sound ? 1 : 0));
    }
  }
  app.engine->show_slide(slide, app.click_target, app.transition);
}

// Counts from the live card, else the selected one, else -1, so with neither a step of +1 lands on
// card 0. With 5 cards and card 4 live, +1 gives 5, clamped to 4, and that card is shown again.
// The arithmetic is signed because `from + step` can be negative.
void step_slide(App& app, int step) {
  const int64_t n = static_cast<int64_t>(app.deck.slides.size());
  if (n == 0) return;
  int64_t from = -1;
  if (app.deck.live) {
    from = static_cast<int64_t>(*app.deck.live);
  } else if (app.deck.selected) {
    from = static_cast<int64_t>(*app.deck.selected);
  }
  const size_t target = static_cast<size_t>(std::clamp<int64_t>(from + step, 0, n - 1));
  app.deck.live = target;
  app.deck.selected = target;
  app.deck.scroll_to_selected = true;
  show_slide(app, app.deck.slides[target]);
}

// Cheap to call repeatedly: once mic_started is set, here or by start_after_first_frame, the
// device is left alone.
void ensure_mic_started(App& app) {
  const bool mic_on = app.engine->audio()->controls().mic_on;
  if (mic_on && !app.mic_started) {
    app.engine->audio()->set_mic_device(app.settings.mic_device);
    app.mic_started = true;
  }
}

void play_music(App& app, size_t track) {
  if (app.library.playlist.empty()) return;
  // Wraps past the end: track 5 of 3 plays track 2. The empty check above keeps this from dividing
  // by zero.
  track %= app.library.playlist.size();
  app.music_track = track;
  app.music_next.reset();
  app.engine->audio()->play_file("music", app.library.playlist[track], SoundKind::Music, 1.0f, 1.2f, false);
  if (!app.ffmpeg && !tell_ffmpeg_still_looked_for(app)) {
    push_toast(app, "Music needs FFmpeg to play. Open Stream setup to add it.", true);
  }
}

void start_break(App& app) {
  const BreakScene scene = app.engine->snapshot().brk;
  app.engine->show_break(scene.countdown_min);
  if (scene.mute_mic) app.engine->audio()->edit_controls([](Controls& c) { c.break_mute_mic = true; });
  if (scene.pause_recording && app.recording) app.recording->set_paused(true);
  // Music already playing is not restarted. Otherwise the current track is taken, then music_next,
  // then the first.
  if (scene.music && !app.library.playlist.empty() && !app.engine->audio()->is_playing("music")) {
    play_music(app, app.music_track.value_or(app.music_next.value_or(0)));
  }
}

void end_break(App& app) {
  const BreakScene scene = app.engine->snapshot().brk;
  app.engine->hide_break();
  // The mute and the pause are lifted whatever the scene says now, so changing its options during
  // a break cannot leave either one on.
  app.engine->audio()->edit_controls([](Controls& c) { c.break_mute_mic = false; });
  if (app.recording) app.recording->set_paused(false);
  if (scene.music) app.engine->audio()->fade_out("music", 2.5f);
}

void import_files(App& app, const std::vector<std::string>& paths) {
  size_t added = 0;
  for (const std::string& raw : paths) {
    const std::string path = utf8_lossy(raw);
    const auto kind = media_kind_from_path(path);
    if (!kind) continue;
    // Compares the converted path, the form that is stored. Files added earlier in this loop are
    // seen too, so a path given twice is added once.
    const bool known = std::any_of(app.library.media.begin(), app.library.media.end(),
                                   [&](const MediaFile& m) { return m.path == path; });
    if (known) continue;
    app.library.media.push_back(MediaFile{path, *kind});
    ++added;
  }
  if (added > 0) push_toast(app, fmt::format("Added {} to Media", count_of(added, "file", "files")), false);
}

void save_now(App& app) {
  if (app.screenshot_path || app.fresh || !app.saver) return;
  Saved saved;
  saved.settings = app.settings;
  saved.library = app.library;
  saved.state = app.engine->snapshot();
  app.saver->save(std::move(saved));
  // Marks when the copy was handed over, not when the file was written.
  app.last_save = now_s();
}

void show_save_outcomes(App& app) {
  if (!app.saver) return;
  // Drains every waiting outcome; an empty one means success. Failure, failure, success, failure
  // gives two toasts, for the first and the last.
  while (auto outcome = app.saver->results().try_recv()) {
    if (*outcome && !app.save_failed) push_toast(app, (*outcome)->message(), true);
    app.save_failed = outcome->has_value();
  }
}

void start_device_list_worker(App& app) {
  // The held receiver doubles as the busy mark: no second listing starts while it is set.
  if (app.device_lists_rx) return;
  auto [tx, rx] = unbounded_channel<DeviceLists>();
  app.device_lists_rx = std::move(rx);
  // The detached thread owns just the sender and never touches App, which belongs to the UI
  // thread.
  std::thread([tx = std::move(tx)]() mutable {
    SoundListing listing = list_sound_devices();
    DeviceLists lists;
    lists.inputs = std::move(listing.inputs);
    lists.outputs = std::move(listing.outputs);
    tx.send(std::move(lists));
  }).detach();
}

void open_capture_chooser(App& app) {
  if (tell_ffmpeg_still_looked_for(app)) return;
  if (!app.ffmpeg) {
    push_toast(app, "Screen capture needs FFmpeg. Open Stream setup to add it.", true);
    return;
  }
  auto [targets, hint] = pick_capture_target(app.ffmpeg->path);
  app.chooser_targets = std::move(targets);
  app.chooser_hint = std::move(hint);
  app.chooser_filter.clear();
  app.chooser_open = true;
}

}  // namespace vesperine
