#include "app/picture_checks.h"

#include <fmt/format.h>

#include "app/actions.h"
#include "app/app.h"
#include "engine/engine.h"
#include "media/picture_cache.h"
#include "model/background.h"

namespace vesperine {

namespace {

void add_background(std::set<std::string>& paths, const Background& background) {
  if (const auto* image = background.get_if<Background::Image>()) paths.insert(image->path);
}

}  // namespace

std::set<std::string> output_picture_paths(const LiveState& live) {
  std::set<std::string> paths;
  for (const OutputLive& out : live.outputs) {
    add_background(paths, out.background);
    if (out.pip) add_background(paths, *out.pip);
    if (out.slide && out.slide->media) {
      if (const auto* image = out.slide->media->get_if<MediaRef::Image>()) paths.insert(image->path);
    }
  }
  return paths;
}

void report_unreadable_pictures(App& app) {
  PictureWatch& watch = app.picture_watch;
  if (const uint64_t version = app.engine->version(); version != watch.live_version) {
    watch.live_version = version;
    std::set<std::string> now = output_picture_paths(app.engine->snapshot());
    for (const std::string& path : now) {
      if (watch.on_outputs.count(path) == 0) watch.pending.insert(path);
    }
    watch.on_outputs = std::move(now);
  }
  for (auto it = watch.pending.begin(); it != watch.pending.end();) {
    if (watch.on_outputs.count(*it) == 0) {  // taken off again before it was decoded
      it = watch.pending.erase(it);
      continue;
    }
    const PictureLookup got = app.engine->pictures().get_picture(*it);
    if (!got.decoded) {
      ++it;
      continue;
    }
    if (!got.picture) {
      push_toast(app, fmt::format("Can't open this picture: {}. Choose another one.", file_display_name(*it)),
                 true);
    }
    it = watch.pending.erase(it);
  }
}

}  // namespace vesperine
