// The process-wide device list cache and the camera scan.
//
// The cache maps each device name that was listed exactly once to its current index text, so
// a capture finds its camera again after the system renumbered the devices. On Linux the
// indexes are stable device paths and the screens' "Capture screen {n}" entries map to the
// screen's geometry "{w}x{h}+{x}+{y}".
//
// Threads: any. The lock is held only to read or replace the cache, never while listing; two
// listings may run at once and the last to finish wins.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "util/channel.h"

namespace vesperine {

// Lists the video devices; nullopt when the listing could not run at all (the cache is then
// left as it was). Takes the FFmpeg path, which the macOS listing needs.
using VideoLister = std::function<std::optional<std::vector<VideoPair>>(const std::string& ffmpeg)>;

class DeviceCache {
 public:
  explicit DeviceCache(VideoLister lister, std::function<double()> clock = {});

  // Lists, replaces the cache when the listing ran, and returns cameras then screens
  // (empty when the listing could not run).
  std::vector<CaptureDevice> list(const std::string& ffmpeg);
  // Lists again unless the last listing is less than 3 s old; the result is not needed.
  void refresh(const std::string& ffmpeg);
  // The index text cached for exactly this name; never lists.
  std::optional<std::string> index_for_name(const std::string& name) const;

 private:
  const VideoLister lister_;
  const std::function<double()> clock_;

  mutable std::mutex mutex_;
  // guarded by mutex_
  std::optional<double> listed_at_;
  std::map<std::string, std::string> index_by_name_;
};

// The process's cache, listing through this platform's layer.
DeviceCache& device_cache();

std::vector<CaptureDevice> list_capture_devices(const std::string& ffmpeg);
void refresh_device_cache(const std::string& ffmpeg);
std::optional<std::string> device_index_for_name(const std::string& name);

struct DeviceScanJob {
  Sender<DeviceScanResult> reply;
  std::string ffmpeg;
};

// Thread body of the camera scan: one listing, one message. A receiver that is gone is fine.
void run_device_scan(DeviceScanJob job);

}  // namespace vesperine
