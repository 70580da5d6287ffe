#include "capture/device_cache.h"

#include "capture/device_listing.h"
#include "capture/linux_video_pairs.h"
#include "util/thread_name.h"
#include "util/time.h"

namespace vesperine {

DeviceCache::DeviceCache(VideoLister lister, std::function<double()> clock)
    : lister_(std::move(lister)), clock_(clock ? std::move(clock) : std::function<double()>(now_s)) {}

std::vector<CaptureDevice> DeviceCache::list(const std::string& ffmpeg) {
  auto pairs = lister_(ffmpeg);
  if (!pairs) return {};
  auto map = unique_name_map(*pairs);
  const double now = clock_();
  {
    std::lock_guard lock(mutex_);
    listed_at_ = now;
    index_by_name_ = std::move(map);
  }
  return pairs_to_devices(*pairs);
}

void DeviceCache::refresh(const std::string& ffmpeg) {
  {
    std::lock_guard lock(mutex_);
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
  static DeviceCache cache([](const std::string&) -> std::optional<std::vector<VideoPair>> {
    return linux_video_pairs(LinuxVideoSources{});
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
  DeviceScanResult result;
  result.devices = list_capture_devices(job.ffmpeg);
  job.reply.send(std::move(result));  // false when the receiver is gone: nothing to do
}

}  // namespace vesperine
