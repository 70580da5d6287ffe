#include "app/picture_checks.h"

#include <fmt/format.h>

#include "app/actions.h"
#include "app/app.h"
#include "engine/engine.h"
#include "media/capture_messages.h"
#include "media/media.h"
#include "media/picture_cache.h"
#include "media/source_keys.h"
#include "model/background.h"

namespace vesperine {

namespace {

enum class Opens { NotKnownYet, Yes, No };

// Walks what both outputs show: each background and corner picture, and each slide's media.
template <class OnBackground, class OnSlideMedia>
void for_each_output_medium(const LiveState& live, OnBackground&& on_background, OnSlideMedia&& on_slide_media) {
  for (const OutputLive& out : live.outputs) {
    on_background(out.background);
    if (out.pip) on_background(*out.pip);
    if (out.slide && out.slide->media) on_slide_media(*out.slide->media);
  }
}

// Takes in what is on the outputs now: whatever is new there is followed from now on.
void note_on_outputs(FileWatch& watch, std::set<std::string> now) {
  for (const std::string& item : now) {
    if (watch.on_outputs.count(item) == 0) watch.pending.insert(item);
  }
  watch.on_outputs = std::move(now);
}

// The pending items found not to open; items taken off before that are forgotten.
template <class Check>
std::vector<std::string> take_unopened(FileWatch& watch, Check&& opens) {
  std::vector<std::string> unopened;
  for (auto it = watch.pending.begin(); it != watch.pending.end();) {
    if (watch.on_outputs.count(*it) == 0) {
      it = watch.pending.erase(it);
      continue;
    }
    const Opens verdict = opens(*it);
    if (verdict == Opens::NotKnownYet) {
      ++it;
      continue;
    }
    if (verdict == Opens::No) unopened.push_back(*it);
    it = watch.pending.erase(it);
  }
  return unopened;
}

}  // namespace

std::set<std::string> output_picture_paths(const LiveState& live) {
  std::set<std::string> paths;
  for_each_output_medium(
      live,
      [&](const Background& background) {
        if (const auto* image = background.get_if<Background::Image>()) paths.insert(image->path);
      },
      [&](const MediaRef& media) {
        if (const auto* image = media.get_if<MediaRef::Image>()) paths.insert(image->path);
      });
  return paths;
}

std::set<std::string> output_video_keys(const LiveState& live) {
  std::set<std::string> keys;
  for_each_output_medium(
      live,
      [&](const Background& background) {
        // Backgrounds and corner pictures loop without sound, as the renderer draws them.
        if (const auto* video = background.get_if<Background::Video>()) {
          keys.insert(video_source_key(video->path, 1, 0));
        }
      },
      [&](const MediaRef& media) {
        if (const auto* video = media.get_if<MediaRef::Video>()) {
          keys.insert(video_source_key(video->path, video->looping ? 1 : 0, video->sound ? 1 : 0));
        }
      });
  return keys;
}

void report_unreadable_pictures(App& app) {
  PictureWatch& watch = app.picture_watch;
  if (const uint64_t version = app.engine->version(); version != watch.live_version) {
    watch.live_version = version;
    const LiveState live = app.engine->snapshot();
    note_on_outputs(watch.pictures, output_picture_paths(live));
    note_on_outputs(watch.videos, output_video_keys(live));
    std::erase_if(watch.videos_told, [&](const std::string& key) {
      return watch.videos.on_outputs.count(key) == 0 || watch.videos.pending.count(key) != 0;
    });
  }
  const auto pictures = take_unopened(watch.pictures, [&](const std::string& path) {
    const PictureLookup got = app.engine->pictures().get_picture(path);
    if (!got.decoded) return Opens::NotKnownYet;
    return got.picture ? Opens::Yes : Opens::No;
  });
  for (const std::string& path : pictures) {
    push_toast(app, fmt::format("Can't open this picture: {}. Choose another one.", file_display_name(path)),
               true);
  }
  // A video that shows a frame opened; one whose source has a message before its first frame
  // did not.
  Media& media = app.engine->media();
  const auto videos = take_unopened(watch.videos, [&](const std::string& key) {
    if (media.latest_frame(key)) return Opens::Yes;
    return media.source_error(key) ? Opens::No : Opens::NotKnownYet;
  });
  for (const std::string& key : videos) {
    push_toast(app,
               fmt::format("Can't open this video: {}. Choose another one.",
                           file_display_name(parse_video_key(key).path)),
               true);
    watch.videos_told.insert(key);
  }
  // A video that opened and then stopped before its end: its source keeps the last picture and
  // a lasting message, which is told once.
  for (const std::string& key : watch.videos.on_outputs) {
    if (watch.videos.pending.count(key) != 0 || watch.videos_told.count(key) != 0) continue;
    if (media.source_error(key) != capture_text::kVideoStoppedEarly) continue;
    push_toast(app,
               fmt::format("This video stopped early: {}. The file may be damaged; choose another "
                           "one.",
                           file_display_name(parse_video_key(key).path)),
               true);
    watch.videos_told.insert(key);
  }
}

}  // namespace vesperine
