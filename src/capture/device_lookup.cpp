/*
 * Adapts a DeviceCache to the CaptureDeviceLookup interface: refreshes, name lookups and stall
 * notes are forwarded unchanged to the cache given at construction, so the adapter adds no state
 * or locking and owns nothing but itself.
 */
#include "capture/device_lookup.h"

namespace vesperine {

namespace {

class CacheLookup final : public CaptureDeviceLookup {
 public:
  explicit CacheLookup(DeviceCache& cache) : cache_(cache) {}
  void refresh_device_cache(const std::string& ffmpeg_path) override { cache_.refresh(ffmpeg_path); }
  std::optional<std::string> device_index_for_name(const std::string& name) const override {
    return cache_.index_for_name(name);
  }
  void note_camera_stalled(const std::string& device_id) override {
    cache_.note_camera_stalled(device_id);
  }

 private:
  DeviceCache& cache_;  // DeviceCache locks for itself
};

}  // namespace

std::shared_ptr<CaptureDeviceLookup> make_device_lookup(DeviceCache& cache) {
  return std::make_shared<CacheLookup>(cache);
}

}  // namespace vesperine
