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
// The publish URL: the trimmed server, "/" unless it already ends with one, the trimmed key.
std::string destination_url(const Destination& destination);

// I/O time-out of each destination's connection: a server that accepts the connection and then
// never answers is given up (microseconds, as FFmpeg's rw_timeout).
inline constexpr int64_t kDestinationTimeoutUs = 10'000'000;

struct StreamOutputOptions {
  int64_t io_timeout_us = kDestinationTimeoutUs;
  // CA bundle that rtmps servers' certificates are checked against; empty: FFmpeg's TLS
  // library uses the system's trust store by itself.
  std::string ca_file = system_ca_bundle();

  static std::string system_ca_bundle();
};

// The output half of one destination's relay command line: time-out, certificate checking for
// rtmps, FLV and the publish URL (one argument, so any character of the key arrives as typed).
std::vector<std::string> destination_output_args(const Destination& destination,
                                                 const StreamOutputOptions& options = {});
// One relay output per usable destination, in settings order.
std::vector<std::vector<std::string>> stream_relay_outputs(const std::vector<Destination>& usable,
                                                           const StreamOutputOptions& options = {});
// Output arguments of the recording job: a fragmented MP4 at `path`.
std::vector<std::string> recording_output_args(const std::string& path);

}  // namespace vesperine
