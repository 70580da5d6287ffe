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
#include <set>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "capture/stalled_cameras.h"
#include "util/channel.h"

namespace vesperine {

// Lists the video devices; nullopt when the listing could not run at all (the cache is then
// left as it was). Takes the FFmpeg path, which the macOS listing needs.
using VideoLister = std::function<std::optional<std::vector<VideoPair>>(const std::string& ffmpeg)>;

// Finds the cameras of a listing that are present but do not start; takes the index texts of
// the cameras noted as sending no picture since the last scan.
using StallFinder = std::function<StalledScan(const std::vector<VideoPair>& pairs,
                                              const std::set<std::string>& no_frame)>;

class DeviceCache {
 public:
  explicit DeviceCache(VideoLister lister, std::function<double()> clock = {},
                       StallFinder stalls = {});

  // Lists, replaces the cache when the listing ran, and returns cameras then screens
  // (empty when the listing could not run).
  std::vector<CaptureDevice> list(const std::string& ffmpeg);
  // Lists again unless the last listing is less than 3 s old; the result is not needed.
  void refresh(const std::string& ffmpeg);
  // The index text cached for exactly this name; never lists.
  std::optional<std::string> index_for_name(const std::string& name) const;

  // The camera scan: lists, and leaves the cameras that do not start out of the devices to
  // report them as stalled instead (each no-picture note is reported once, so the camera is
  // listed and tried again at the next scan).
  DeviceScanResult scan(const std::string& ffmpeg);
  // A capture of camera `device_id` ("{index}|{name}") opened but sent no picture in time.
  void note_camera_stalled(const std::string& device_id);

 private:
  std::optional<std::vector<VideoPair>> list_pairs(const std::string& ffmpeg);

  const VideoLister lister_;
  const std::function<double()> clock_;
  const StallFinder stall_finder_;

  mutable std::mutex mutex_;
  // guarded by mutex_
  std::optional<double> listed_at_;
  std::map<std::string, std::string> index_by_name_;

  std::mutex stalls_mutex_;
  std::set<std::string> no_frame_;  // guarded by stalls_mutex_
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
