// Church-wide preferences that the operator sets once. The app owns its Settings and changes
// them on the UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enums.h"

namespace vesperine {

// One live-stream destination.
struct Destination {
  std::string service;  // key of the streaming-service preset it was made from
  std::string name;     // shown to the operator
  std::string server;   // RTMP or RTMPS address
  std::string key;      // the stream key (a secret: never log or show it in full)
  bool enabled = true;  // takes part when the stream goes live

  friend bool operator==(const Destination&, const Destination&) = default;
};

struct Settings {
  std::string church_name = "Grace Community Church";
  std::vector<Destination> destinations;
  Quality quality = Quality::Hd720;
  uint32_t bitrate_kbps = 4000;
  std::string encoder = "libx264";
  std::string record_dir;   // Settings::defaults() fills in the user's recording folder
  std::string ffmpeg_path;  // empty: look for FFmpeg
  std::string mic_device;   // empty: the default input
  std::string output_device;  // empty: the default speakers
  bool record_with_live = true;
  bool monitor_in_room = true;
  uint64_t projector_display = 2;  // 1-based display number
  uint64_t verses_per_slide = 1;
  std::string translation = "WEB";

  // The defaults of a fresh start. Looks up the user's folders each time it runs.
  // (Settings{} has the same values except an empty record_dir.)
  static Settings defaults();

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The default recording folder: "<videos or home>/Vesperine recordings" as valid UTF-8, or the
// relative "recordings" when neither folder is known.
std::string default_record_dir(const std::optional<std::string>& videos_dir,
                               const std::optional<std::string>& home_dir);


}  // namespace vesperine
