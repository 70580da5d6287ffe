/*
 * Holds the streaming service presets, judges whether a destination can be used, and builds
 * FFmpeg's output arguments for streams and recordings. Server and key are trimmed at each use, so
 * the checks and the URL builder work on the same text. The builders do not check destinations
 * again: filter with destination_is_usable before calling stream_relay_outputs.
 */
#include "stream/destinations.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "util/text.h"

namespace vesperine {

namespace {

// The first CA bundle found among the usual places (Debian first).
constexpr std::array<std::string_view, 4> kCaBundles = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/ssl/cert.pem",
};

// Only the text is folded to lower case, so the prefix must already be lower case. Folding by hand
// covers A to Z alone and does not depend on the locale.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Length of the scheme with its "://" ("rtmp://" 7, "rtmps://" 8), 0 for anything else.
size_t rtmp_scheme_length(std::string_view server) {
  // The order of these two tests does not matter: the fifth character is "s" in one prefix and ":"
  // in the other, so no address matches both.
  if (starts_with_ascii_nocase(server, "rtmps://")) return 8;
  if (starts_with_ascii_nocase(server, "rtmp://")) return 7;
  return 0;
}

bool is_rtmps(std::string_view url) { return starts_with_ascii_nocase(url, "rtmps://"); }

}  // namespace

const std::vector<ServicePreset>& service_presets() {
  static const std::vector<ServicePreset> presets = {
      {"youtube", "YouTube", "rtmp://a.rtmp.youtube.com/live2",
       "Open YouTube Studio, click Create, then Go live. Choose Stream, and copy the Stream key.",
       "Turn on Auto-start in the stream settings so the broadcast begins as soon as Vesperine "
       "connects. The channel must be verified and enabled for live streaming (this can take up "
       "to 24 hours the first time).",
       9000, {230, 50, 45}, true},
      {"facebook", "Facebook", "rtmps://live-api-s.facebook.com:443/rtmp/",
       "Open Facebook, choose Live video, then Streaming software. Copy the Stream key. Pick "
       "'Use a persistent stream key' to reuse it every Sunday.",
       "Facebook only accepts secure (rtmps) connections. Keep the bitrate at 4000 to 6000 "
       "kbps.",
       6000, {24, 119, 242}, true},
      {"twitch", "Twitch", "rtmp://live.twitch.tv/app",
       "Open the Twitch Creator Dashboard, then Settings, then Stream. Copy the Primary stream "
       "key.",
       "Twitch picks the nearest server automatically from this address.", 6000, {145, 70, 255},
       true},
      {"vimeo", "Vimeo", "rtmps://rtmp-global.cloud.vimeo.com:443/live",
       "Open your Vimeo live event, choose Stream with RTMP, and copy the Stream key (and the "
       "URL if it differs).",
       "Needs a Vimeo plan that includes live streaming.", 8000, {26, 183, 234}, false},
      {"kick", "Kick", "",
       "Open Kick, then Settings, then Stream URL & Key. Copy both the Stream URL and the Stream "
       "key.",
       "Kick gives each channel its own server address, so paste it as shown.", 8000,
       {83, 252, 24}, false},
      {"x", "X (Twitter)", "",
       "Open Media Studio on X, then Producer, create a source, and copy the RTMP URL and the "
       "Stream key.",
       "The server address depends on your region, so paste it as shown.", 9000, {30, 30, 30},
       false},
      {"linkedin", "LinkedIn Live", "",
       "Create a LinkedIn Live event with 'Streaming tool', then copy the Stream URL and Stream "
       "key.",
       "Each event has its own address.", 6000, {10, 102, 194}, false},
      {"instagram", "Instagram", "",
       "On a computer, open Instagram, choose Create, then Live. Copy the Stream URL and Stream "
       "key.",
       "Instagram is vertical-first; viewers on phones will see the middle of the picture.",
       4000, {214, 41, 118}, false},
      {"restream", "Restream", "rtmp://live.restream.io/live",
       "Open Restream, then Settings, then Streaming setup. Copy the Stream key.",
       "Useful when your upload speed can only carry one stream: Restream copies it to many "
       "platforms.",
       8000, {80, 90, 250}, false},
      {"custom", "Custom (RTMP)", "rtmp://",
       "Paste the server address and stream key from your provider (for example a church "
       "streaming platform, a website player or your own server).",
       "Any service that accepts RTMP or RTMPS works here.", 10000, {120, 120, 130}, false},
  };
  return presets;
}

// Keys are compared exactly, including case. An unknown or empty key gives the custom preset, so
// callers get a valid reference in every case.
const ServicePreset& service_preset(std::string_view key) {
  const auto& presets = service_presets();
  for (const auto& preset : presets) {
    if (preset.key == key) return preset;
  }
  return presets.back();
}

bool is_rtmp_server(std::string_view server) {
  server = trim(server);
  const size_t scheme = rtmp_scheme_length(server);
  // FFmpeg would read anything else as another protocol (a local file, raw TCP or UDP) or, with
  // a leading "-", as an option; and "rtmp://" alone names no server.
  return scheme != 0 && server.size() > scheme && server[scheme] != '/';
}

// Blanks at the ends are trimmed first and do not count: " ab " gives false, "a b" gives true. An
// empty key gives false, so emptiness needs its own test, as in destination_unusable_reason.
bool stream_key_has_blank(std::string_view key) {
  key = trim(key);
  // The loop header has no step because utf8_next moves pos past each character it decodes.
  for (size_t pos = 0; pos < key.size();) {
    if (is_white_space(utf8_next(key, pos))) return true;
  }
  return false;
}

// A destination that is switched off is not usable, although destination_unusable_reason gives no
// reason for it.
bool destination_is_usable(const Destination& destination) {
  return destination.enabled && destination_unusable_reason(destination).empty();
}

// Returns the first problem found, or an empty string when there is none. The tests for an empty
// key and an empty address come before the tests of their form; otherwise an empty address would
// be reported as having the wrong start. The enabled flag is not looked at here.
std::string destination_unusable_reason(const Destination& destination) {
  if (trim(destination.key).empty()) return "no stream key";
  if (stream_key_has_blank(destination.key)) return "its stream key has a space in it";
  if (trim(destination.server).empty()) return "no server address";
  if (!is_rtmp_server(destination.server)) {
    return "its server address does not start with rtmp:// or rtmps://";
  }
  return {};
}

std::string destination_url(const Destination& destination) {
  std::string server(trim(destination.server));
  const std::string_view key = trim(destination.key);
  // FFmpeg knows its protocols by lower-case name only.
  const size_t scheme = rtmp_scheme_length(server);
  // Only the scheme is lowered; host and path keep their case, since a server may tell paths apart
  // by it. With no known scheme the length is 0 and nothing changes.
  for (size_t i = 0; i < scheme; ++i) {
    if (server[i] >= 'A' && server[i] <= 'Z') server[i] = static_cast<char>(server[i] - 'A' + 'a');
  }
  if (key.empty()) return server;
  if (!server.empty() && server.back() == '/') return server + std::string(key);
  return server + "/" + std::string(key);
}

// Returns the first candidate that is a regular file, following symbolic links, or an empty string
// when there is none.
std::string StreamOutputOptions::system_ca_bundle() {
  for (std::string_view path : kCaBundles) {
    std::error_code error;
    // The overload with an error code does not throw on a path that cannot be examined; it returns
    // false and the search goes on.
    if (std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
      return std::string(path);
    }
  }
  return {};
}

std::vector<std::string> destination_output_args(const Destination& destination,
                                                 const StreamOutputOptions& options) {
  const std::string url = destination_url(destination);
  std::vector<std::string> args;
  // Plain rtmp uses no TLS, so it gets neither option. destination_url has already lowered the
  // scheme and trimmed the address, so this test sees the final form.
  if (is_rtmps(url)) {
    args.insert(args.end(), {"-tls_verify", "1"});
    if (!options.ca_file.empty()) args.insert(args.end(), {"-ca_file", options.ca_file});
  }
  // FFmpeg applies options to the output named after them, so the URL must come last.
  args.insert(args.end(), {"-f", "flv", url});
  return args;
}

// Gives one argument list for each destination, in the same order, so outputs[i] belongs to
// usable[i].
std::vector<std::vector<std::string>> stream_relay_outputs(const std::vector<Destination>& usable,
                                                           const StreamOutputOptions& options) {
  std::vector<std::vector<std::string>> outputs;
  outputs.reserve(usable.size());
  for (const auto& destination : usable) outputs.push_back(destination_output_args(destination, options));
  return outputs;
}

// Records at twice the stream's rate, but at no less than 6000 kbps: 2500 doubles to 5000 and is
// raised to 6000, 4500 gives 9000, and 0 gives 6000. A doubled rate above the 32-bit range is held
// at its largest value.
uint32_t recording_bitrate_kbps(uint32_t stream_kbps) {
  // Worked out wide, so a huge saved rate cannot wrap.
  const uint64_t doubled = uint64_t{stream_kbps} * 2;
  return static_cast<uint32_t>(std::clamp<uint64_t>(doubled, 6000, UINT32_MAX));
}

// The fragment duration is in microseconds, so 1000000 is one second. empty_moov writes a header
// without samples at the start, so the file does not depend on an index written at the end.
// frag_keyframe also starts a fragment at each video keyframe. The target stays last, after the
// options that apply to it.
std::vector<std::string> recording_output_args(const std::string& path) {
  // The path's bytes go through unchanged (Linux paths need not be UTF-8). A relative path is
  // marked as a file, so a name like "a:b.mp4" is not read as a protocol.
  std::string target = !path.empty() && path.front() == '/' ? path : "file:" + path;
  // A fragment is cut at least once a second and goes to disk at once (FFmpeg would otherwise
  // write the file in 256 KiB blocks), so a kill of FFmpeg or of the program leaves a file that
  // plays up to its last second or two.
  return {"-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
          "-flush_packets", "1", "-f", "mp4", std::move(target)};
}

}  // namespace vesperine
