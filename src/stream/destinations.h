// Streaming destinations: the service presets, publish URLs, the output half of each
// destination's relay command line for the live stream and of the recording's command line
// (fragmented MP4). Pure functions of their inputs; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings.h"

namespace vesperine {

struct ServicePreset {
  std::string_view key;     // stored in Destination.service
  std::string_view name;    // on buttons and as the first destination's name
  std::string_view server;  // default server address of a new destination
  std::string_view help;    // where to find the stream key
  std::string_view note;
  uint32_t max_kbps = 0;    // highest video bit rate the service accepts
  std::array<uint8_t, 3> colour{};
  bool server_fixed = false;  // the setup window shows the preset address as text
};

// The ten presets in their display order; "custom" is the last.
const std::vector<ServicePreset>& service_presets();
// The preset with exactly this key (case-sensitive); anything else gives "custom".
const ServicePreset& service_preset(std::string_view key);

// True when the text starts with "rtmp://" or "rtmps://" (either case) followed by a host.
bool is_rtmp_server(std::string_view server);
// A stream key with a blank inside it (after trimming): FFmpeg's RTMP would publish only the
// part before the first blank, so such a key is refused.
bool stream_key_has_blank(std::string_view key);
// Switched on, a stream key that is not blank and has no blank inside, and an rtmp:// or
// rtmps:// server with a host.
bool destination_is_usable(const Destination& destination);
// Why a switched-on destination is not usable, in plain words ("no stream key", "its stream
// key has a space in it", ...); empty when it is usable.
std::string destination_unusable_reason(const Destination& destination);
// The publish URL: the trimmed server, "/" unless it already ends with one, the trimmed key.
std::string destination_url(const Destination& destination);

struct StreamOutputOptions {
  // CA bundle that rtmps servers' certificates are checked against; empty: FFmpeg's TLS
  // library uses the system's trust store by itself.
  std::string ca_file = system_ca_bundle();

  static std::string system_ca_bundle();
};

// The output half of one destination's relay command line: certificate checking for rtmps,
// FLV and the publish URL (one argument, so any character of the key arrives as typed). No I/O
// time-out of FFmpeg's own: a destination that stalls waits for its server, and the relays give
// up one that does not answer or falls too far behind (relays.h).
std::vector<std::string> destination_output_args(const Destination& destination,
                                                 const StreamOutputOptions& options = {});
// One relay output per usable destination, in settings order.
std::vector<std::vector<std::string>> stream_relay_outputs(const std::vector<Destination>& usable,
                                                           const StreamOutputOptions& options = {});
// The recording's video bit rate: twice the stream's, at least 6000 kbit/s.
uint32_t recording_bitrate_kbps(uint32_t stream_kbps);
// Output arguments of the recording job: a fragmented MP4 at `path`, on disk within about a
// second or two of being encoded.
std::vector<std::string> recording_output_args(const std::string& path);

}  // namespace vesperine
