// Turning a device listing into devices: the pure steps, shared by every platform.
//
// The listing is a list of (index text, name) pairs in the order the system gives them.
// Whole screens are named "Capture screen {n}"; everything else is a camera or capture card.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_device.h"

namespace vesperine {

// FFmpeg's macOS device listing: "-hide_banner -f avfoundation -list_devices true -i ''".
std::vector<std::string> avfoundation_listing_args();

// The video devices of that listing's standard error: "[log prefix] [index] name" lines
// between the line naming "video devices" and the one naming "audio devices".
std::vector<VideoPair> parse_avfoundation_listing(std::string_view text);

// n of "Capture screen {n}"; nullopt for any other name (which is then a camera).
std::optional<uint64_t> capture_screen_number(std::string_view name);

// Every name that occurs exactly once, mapped to its index text.
std::map<std::string, std::string> unique_name_map(const std::vector<VideoPair>& pairs);

// Cameras in listing order (names shared by several cameras numbered " (1)", " (2)" ...),
// then screens in listing order.
std::vector<CaptureDevice> pairs_to_devices(const std::vector<VideoPair>& pairs);

}  // namespace vesperine
