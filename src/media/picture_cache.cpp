#include "media/picture_cache.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "util/thread_name.h"
#include "util/time.h"

namespace vesperine {

namespace {

struct PictureEntry {
  bool loaded = false;
  PicturePtr image;
  double last_used = 0;
};

size_t bytes_of(const PicturePtr& picture) { return picture ? picture->pixels.size() : 0; }

}  // namespace

struct PictureCache::Impl {
  std::function<double()> clock;  // immutable after construction
  FfmpegPathHandle ffmpeg;        // immutable after construction (the path has its own lock)

  std::mutex mutex;
  std::map<std::string, PictureEntry> entries;  // guarded by mutex
  std::deque<std::string> queue;                // guarded by mutex: paths waiting for a loader
  unsigned loaders = 0;                         // guarded by mutex: loader threads running
  size_t bytes = 0;                             // guarded by mutex: decoded bytes held
  bool closed = false;                          // guarded by mutex: the cache was destroyed

  double now() const { return clock ? clock() : now_s(); }

  // Up to kPictureEvictBatch decoded entries unused for more than kPictureStaleSeconds go,
  // oldest first. Entries still loading are never dropped.
  void evict_stale_locked(double now) {
    std::vector<std::map<std::string, PictureEntry>::iterator> stale;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->second.loaded && now - it->second.last_used > kPictureStaleSeconds)
        stale.push_back(it);
    }
    std::sort(stale.begin(), stale.end(),
              [](auto a, auto b) { return a->second.last_used < b->second.last_used; });
    if (stale.size() > kPictureEvictBatch) stale.resize(kPictureEvictBatch);
    for (auto it : stale) erase_locked(it);
  }

  // Beyond the byte budget the least recently used pictures go, however fresh, except `keep`.
  void enforce_budget_locked(const std::string& keep) {
    while (bytes > kPictureMaxBytes) {
      auto victim = entries.end();
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->second.image || it->first == keep) continue;
        if (victim == entries.end() || it->second.last_used < victim->second.last_used) victim = it;
      }
      if (victim == entries.end()) return;
      erase_locked(victim);
    }
  }

  void erase_locked(std::map<std::string, PictureEntry>::iterator it) {
    bytes -= bytes_of(it->second.image);
    entries.erase(it);
  }
};

namespace {

void picture_loader_thread(std::shared_ptr<PictureCache::Impl> cache) {
  set_thread_name("picture-load");
  for (;;) {
    std::string path;
    {
      std::lock_guard lock(cache->mutex);
      if (cache->closed || cache->queue.empty()) {
        --cache->loaders;
        return;
      }
      path = std::move(cache->queue.front());
      cache->queue.pop_front();
    }
    PicturePtr picture = load_picture_file(path, cache->ffmpeg ? cache->ffmpeg->get() : "");
    std::lock_guard lock(cache->mutex);
    const auto it = cache->entries.find(path);
    if (it == cache->entries.end()) continue;  // evicted meanwhile: the result is dropped
    cache->bytes -= bytes_of(it->second.image);
    it->second.loaded = true;
    it->second.image = std::move(picture);
    cache->bytes += bytes_of(it->second.image);
    cache->enforce_budget_locked(path);
  }
}

}  // namespace

PictureCache::PictureCache(std::function<double()> clock, FfmpegPathHandle ffmpeg)
    : impl_(std::make_shared<Impl>()) {
  impl_->clock = std::move(clock);
  impl_->ffmpeg = std::move(ffmpeg);
}

PictureCache::~PictureCache() {
  std::lock_guard lock(impl_->mutex);
  impl_->closed = true;
  impl_->queue.clear();
}

PictureLookup PictureCache::get_picture(const std::string& path) {
  Impl& c = *impl_;
  std::lock_guard lock(c.mutex);
  const double now = c.now();
  if (const auto it = c.entries.find(path); it != c.entries.end()) {
    it->second.last_used = now;
    if (!it->second.loaded) return {};
    return {true, it->second.image};
  }
  if (c.entries.size() >= kPictureSoftEntries) c.evict_stale_locked(now);
  c.entries[path] = PictureEntry{false, nullptr, now};
  c.queue.push_back(path);
  if (c.loaders < kPictureLoaderThreads) {
    try {
      std::thread(picture_loader_thread, impl_).detach();
      ++c.loaders;
    } catch (const std::system_error&) {
      // A loader already running takes the path; with none, the next request tries again.
      if (c.loaders == 0) {
        c.queue.pop_back();
        c.entries.erase(path);
      }
    }
  }
  return {};
}

size_t PictureCache::entry_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->entries.size();
}

}  // namespace vesperine
