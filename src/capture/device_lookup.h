// The device cache as the media source manager's device directory, so captures resolve a
// camera's name to its current path and a screen to its geometry.
#pragma once

#include <memory>

#include "capture/device_cache.h"
#include "media/capture_inputs.h"

namespace vesperine {

// Answers from `cache` (the process's cache unless told otherwise); the cache must outlive it.
std::shared_ptr<CaptureDeviceLookup> make_device_lookup(DeviceCache& cache = device_cache());

}  // namespace vesperine
