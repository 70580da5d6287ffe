// The "Where to stream" tab's rules that are not drawing: the destination a preset button
// adds, what the card says about a check and the bit rate, and the upload estimate.
// Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "model/settings.h"
#include "stream/destinations.h"
#include "ui_kit/contrast.h"

namespace vesperine {

// A preset button's colours on the setup window: the service's colour, with text that reads on
// it (contrast.h).
ui::ButtonColours preset_button_colours(const ServicePreset& preset);

// A new, switched-on destination of a preset with its default server and no key, named after
// the preset, with " {n}" added when destinations of that service exist (n = their count + 1).
Destination new_destination(const ServicePreset& preset, const std::vector<Destination>& existing);

size_t usable_destination_count(const std::vector<Destination>& destinations);

// Upload the stream needs in Mbps: 1.5 times the video bit rate plus 240 kbps, per usable
// destination (at least one).
double needed_upload_mbps(uint32_t bitrate_kbps, size_t usable);
// "{N} destination(s) ready. Your internet upload should be at least {:.1} Mbps for this."
std::string upload_summary(uint32_t bitrate_kbps, size_t usable);

// "{name} accepts up to {max} kbps. Lower the quality in the next tab." when the preset's limit
// is below the bit rate.
std::optional<std::string> bitrate_warning(const ServicePreset& preset, uint32_t bitrate_kbps);

// "This stream key has a space in it, ..." when the key cannot be streamed to as typed.
std::optional<std::string> stream_key_warning(const Destination& destination);

// The card's check line: "Checking…", "✔ {message}" or "✖ {message}".
std::string check_line(const DestinationCheck& check);

}  // namespace vesperine
