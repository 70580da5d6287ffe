/*
 * Works out, without drawing, what the destination tab shows and adds: a new destination from a
 * preset, the upload estimate, and the warning and check lines. An empty optional means there is
 * no warning to show. needed_upload_mbps supplies the figure that upload_summary puts into words.
 */
#include "ui_setup/destination_edits.h"

#include <fmt/format.h>

#include <algorithm>

#include "util/wording.h"
namespace vesperine {

ui::ButtonColours preset_button_colours(const ServicePreset& preset) {
  constexpr Rgb kPanel{24, 27, 35};   // the setup window's background
  constexpr Rgb kMuted{150, 155, 172};
  const Rgb brand{preset.colour[0], preset.colour[1], preset.colour[2]};
  return ui::readable_button(brand, kPanel, kDark, kMuted);
}

Destination new_destination(const ServicePreset& preset, const std::vector<Destination>& existing) {
  // Counted by service key, so a renamed destination still counts: with two present the next is
  // named "{name} 3".
  const auto same = static_cast<size_t>(std::count_if(existing.begin(), existing.end(),
                                                      [&](const Destination& d) { return d.service == preset.key; }));
  Destination d;
  d.service = std::string(preset.key);
  d.server = std::string(preset.server);
  d.enabled = true;
  d.name = same == 0 ? std::string(preset.name) : fmt::format("{} {}", preset.name, same + 1);
  return d;
}

size_t usable_destination_count(const std::vector<Destination>& destinations) {
  return static_cast<size_t>(std::count_if(destinations.begin(), destinations.end(), destination_is_usable));
}

double needed_upload_mbps(uint32_t bitrate_kbps, size_t usable) {
  // Wide enough for any bit rate and count; the estimate shown never wraps around.
  const uint64_t count = std::max<uint64_t>(usable, 1);
  // Halved last, so that 1.5 times the rate plus 240 is worked out in whole numbers: 4500 kbps to
  // two destinations is (13500 + 480) * 2 / 2 = 13980 kbps, shown as 14.0 Mbps.
  const uint64_t kbps = ((3 * static_cast<uint64_t>(bitrate_kbps) + 480) * count) / 2;
  return static_cast<double>(kbps) / 1000.0;
}

std::string upload_summary(uint32_t bitrate_kbps, size_t usable) {
  return fmt::format("{} ready. Your internet upload should be at least {:.1f} Mbps for this.",
                     count_of(usable, "destination", "destinations"), needed_upload_mbps(bitrate_kbps, usable));
}

std::optional<std::string> bitrate_warning(const ServicePreset& preset, uint32_t bitrate_kbps) {
  // A rate equal to the limit is still accepted.
  if (preset.max_kbps >= bitrate_kbps) return std::nullopt;
  return fmt::format("{} accepts up to {} kbps. Lower the quality in the next tab.", preset.name, preset.max_kbps);
}

std::optional<std::string> stream_key_warning(const Destination& destination) {
  if (!stream_key_has_blank(destination.key)) return std::nullopt;
  return "This stream key has a space in it, so Vesperine will not stream here. Stream keys "
         "never contain spaces: copy the key again from the platform.";
}

std::string check_line(const DestinationCheck& check) {
  // Tested first, since ok means nothing until the check has finished.
  if (check.checking) return "Checking…";
  return (check.ok ? "✔ " : "✖ ") + check.message;
}

}  // namespace vesperine
