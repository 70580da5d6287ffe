/*
 * Keeps the last successful device listing as a name-to-index map and runs camera scans on top of
 * the same listing step. Listing, scanning and refreshing all go through list_pairs, which stores
 * the map and its time together under mutex_. Notes of cameras without a picture gather under a
 * second lock, stalls_mutex_, until a scan takes them. The free functions at the end work on one
 * shared instance.
 */
#include "capture/device_cache.h"

#include "capture/device_listing.h"
#include "capture/linux_video_pairs.h"
#include "util/thread_name.h"
#include "util/time.h"

namespace vesperine {

DeviceCache::DeviceCache(VideoLister lister, std::function<double()> clock, StallFinder stalls)
    : lister_(std::move(lister)),
      clock_(clock ? std::move(clock) : std::function<double()>(now_s)),
      stall_finder_(std::move(stalls)) {}

std::optional<std::vector<VideoPair>> DeviceCache::list_pairs(const std::string& ffmpeg) {
  auto pairs = lister_(ffmpeg);
  // A failed listing leaves listed_at_ alone too, so it doesn't make the cache look fresh to
  // refresh.
  if (!pairs) return std::nullopt;
  auto map = unique_name_map(*pairs);
  const double now = clock_();
  {
    std::lock_guard lock(mutex_);
    listed_at_ = now;
    index_by_name_ = std::move(map);
  }
  return pairs;
}

std::vector<CaptureDevice> DeviceCache::list(const std::string& ffmpeg) {
  const auto pairs = list_pairs(ffmpeg);
  return pairs ? pairs_to_devices(*pairs) : std::vector<CaptureDevice>{};
}

DeviceScanResult DeviceCache::scan(const std::string& ffmpeg) {
  DeviceScanResult result;
  auto pairs = list_pairs(ffmpeg);
  if (!pairs) return result;
  if (stall_finder_) {
    std::set<std::string> no_frame;
    {
      std::lock_guard lock(stalls_mutex_);
      // The swap empties the set while the lock is held; a note that arrives while the finder runs
      // waits for the next scan. After a failed listing this isn't reached, so the notes are kept.
      no_frame.swap(no_frame_);
    }
    StalledScan stalls = stall_finder_(*pairs, no_frame);
    // Only this local copy shrinks: index_for_name can still find a stalled camera whose name is
    // unique.
    std::erase_if(*pairs, [&](const VideoPair& p) { return stalls.indexes.contains(p.index); });
    result.stalled = std::move(stalls.stalled);
    result.failures = std::move(stalls.failures);
  }
  result.devices = pairs_to_devices(*pairs);
  return result;
}

void DeviceCache::note_camera_stalled(const std::string& device_id) {
  const size_t bar = device_id.find('|');
  if (bar == std::string::npos) return;
  std::lock_guard lock(stalls_mutex_);
  no_frame_.insert(device_id.substr(0, bar));
}

void DeviceCache::refresh(const std::string& ffmpeg) {
  {
    std::lock_guard lock(mutex_);
    // The check has its own scope because list locks mutex_ again, and one thread must not lock a
    // std::mutex twice.
    if (listed_at_ && static_cast<float>(clock_() - *listed_at_) < 3.0f) return;
  }
  list(ffmpeg);
}

std::optional<std::string> DeviceCache::index_for_name(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto it = index_by_name_.find(name);
  if (it == index_by_name_.end()) return std::nullopt;
  return it->second;
}

DeviceCache& device_cache() {
  static DeviceCache cache(
      [](const std::string&) -> std::optional<std::vector<VideoPair>> {
        return linux_video_pairs(LinuxVideoSources{});
      },
      {},
      [](const std::vector<VideoPair>& pairs, const std::set<std::string>& no_frame) {
        return find_stalled_cameras(pairs, no_frame);
      });
  return cache;
}

std::vector<CaptureDevice> list_capture_devices(const std::string& ffmpeg) {
  return device_cache().list(ffmpeg);
}

void refresh_device_cache(const std::string& ffmpeg) { device_cache().refresh(ffmpeg); }

std::optional<std::string> device_index_for_name(const std::string& name) {
  return device_cache().index_for_name(name);
}

void run_device_scan(DeviceScanJob job) {
  set_thread_name("camera-scan");
  job.reply.send(device_cache().scan(job.ffmpeg));  // false when the receiver is gone: nothing to do
}

}  // namespace vesperine
