#include "stream/destinations.h"

#include <gtest/gtest.h>

#include <set>

namespace vesperine {
namespace {

Destination dest(std::string server, std::string key, bool enabled = true) {
  Destination d;
  d.service = "custom";
  d.name = "Dest";
  d.server = std::move(server);
  d.key = std::move(key);
  d.enabled = enabled;
  return d;
}

TEST(Destinations, UrlAndUsability) {
  struct Case {
    const char* server;
    const char* key;
    bool enabled;
    const char* url;
    bool usable;
  };
  const Case cases[] = {
      {"rtmp://a.example/live2  ", "  abcd-1234 ", true, "rtmp://a.example/live2/abcd-1234", true},
      {"rtmps://live.example:443/rtmp/", "k", true, "rtmps://live.example:443/rtmp/k", true},
      // Unicode blanks are trimmed too (U+00A0, U+3000).
      {"\u00a0rtmp://h/app\u3000", "\u00a0key1", true, "rtmp://h/app/key1", true},
      {"rtmp://h/app", "", true, "rtmp://h/app", false},
      {"rtmp://h/app", "   ", true, "rtmp://h/app", false},
      {"h/app", "key1", true, "h/app/key1", false},
      {"", "key1", true, "/key1", false},
      {"rtmp://h/app", "key1", false, "rtmp://h/app/key1", false},
      // Only RTMP and RTMPS servers: other protocols would write files or send anywhere.
      {"file:///tmp/x", "key1", true, "file:///tmp/x/key1", false},
      {"tcp://h:1935", "key1", true, "tcp://h:1935/key1", false},
      {"udp://h:1935", "key1", true, "udp://h:1935/key1", false},
      {"-i rtmp://h/app", "key1", true, "-i rtmp://h/app/key1", false},
      {"srt://h:9000", "key1", true, "srt://h:9000/key1", false},
      // The scheme alone (the custom preset's start) names no server.
      {"rtmp://", "key1", true, "rtmp://key1", false},
      {"rtmp:///app", "key1", true, "rtmp:///app/key1", false},
      // A blank inside the key would cut it short at the server: refused.
      {"rtmp://h/app", " my stream key ", true, "rtmp://h/app/my stream key", false},
      {"rtmp://h/app", "key\tpart", true, "rtmp://h/app/key\tpart", false},
      {"rtmp://h/app", "key\u00a0part", true, "rtmp://h/app/key\u00a0part", false},
      {"rtmp://h/app", "a|b[c]'d\\e", true, "rtmp://h/app/a|b[c]'d\\e", true},
      // FFmpeg knows protocols by lower-case name only.
      {"RTMPS://h:443/app", "key1", true, "rtmps://h:443/app/key1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " | " + c.key);
    const Destination d = dest(c.server, c.key, c.enabled);
    EXPECT_EQ(destination_url(d), c.url);
    EXPECT_EQ(destination_is_usable(d), c.usable);
  }
}

TEST(Destinations, EachDestinationIsPlainFlv) {
  StreamOutputOptions options;
  options.ca_file = "/etc/ssl/certs/ca-certificates.crt";
  const auto outputs = stream_relay_outputs(
      {dest("rtmp://h/app", "a|b[c]'d\\e"), dest("rtmps://h:443/app/", "key1")}, options);
  ASSERT_EQ(outputs.size(), 2u);
  // The URL is one argument of its own: the key's characters need no escaping. No time-out of
  // FFmpeg's own ends a relay whose server stalls.
  EXPECT_EQ(outputs[0], (std::vector<std::string>{"-f", "flv", "rtmp://h/app/a|b[c]'d\\e"}));
  // rtmps checks the server's certificate against the CA bundle.
  EXPECT_EQ(outputs[1], (std::vector<std::string>{"-tls_verify", "1", "-ca_file",
                                                  "/etc/ssl/certs/ca-certificates.crt", "-f",
                                                  "flv", "rtmps://h:443/app/key1"}));
  // Without a bundle the TLS library's own store is used; checking stays on.
  options.ca_file.clear();
  EXPECT_EQ(destination_output_args(dest("rtmps://h/app", "key1"), options),
            (std::vector<std::string>{"-tls_verify", "1", "-f", "flv", "rtmps://h/app/key1"}));
}

TEST(Destinations, RecordingArguments) {
  EXPECT_EQ(recording_output_args("/home/ann/Videos/Service 2024-05-05 10-00-00.mp4"),
            (std::vector<std::string>{"-movflags", "+frag_keyframe+empty_moov+default_base_moof",
                                      "-frag_duration", "1000000", "-flush_packets", "1", "-f", "mp4",
                                      "/home/ann/Videos/Service 2024-05-05 10-00-00.mp4"}));
  // Bytes that are not UTF-8 stay as they are: they name the real folder on Linux.
  EXPECT_EQ(recording_output_args("/v/\xff\xfe.mp4").back(), "/v/\xff\xfe.mp4");
  // A relative path is never read as a protocol.
  EXPECT_EQ(recording_output_args("rtmp:x.mp4").back(), "file:rtmp:x.mp4");
}

TEST(Destinations, Presets) {
  const auto& presets = service_presets();
  ASSERT_EQ(presets.size(), 10u);
  std::set<std::string_view> keys;
  for (const auto& p : presets) {
    SCOPED_TRACE(p.key);
    keys.insert(p.key);
    EXPECT_FALSE(p.help.empty());
    EXPECT_FALSE(p.note.empty());
    // Every preset server is empty or an RTMP(S) address that a key completes.
    if (!p.server.empty() && p.key != "custom") {
      Destination d = dest(std::string(p.server), "key1");
      EXPECT_TRUE(destination_is_usable(d));
    }
  }
  EXPECT_EQ(keys.size(), 10u);

  struct Case {
    const char* key;
    const char* name;
    uint32_t max_kbps;
    std::array<uint8_t, 3> colour;
    bool fixed;
  };
  const Case cases[] = {
      {"youtube", "YouTube", 9000, {230, 50, 45}, true},
      {"facebook", "Facebook", 6000, {24, 119, 242}, true},
      {"twitch", "Twitch", 6000, {145, 70, 255}, true},
      {"vimeo", "Vimeo", 8000, {26, 183, 234}, false},
      {"kick", "Kick", 8000, {83, 252, 24}, false},
      {"x", "X (Twitter)", 9000, {30, 30, 30}, false},
      {"linkedin", "LinkedIn Live", 6000, {10, 102, 194}, false},
      {"instagram", "Instagram", 4000, {214, 41, 118}, false},
      {"restream", "Restream", 8000, {80, 90, 250}, false},
      {"custom", "Custom (RTMP)", 10000, {120, 120, 130}, false},
      // Unknown keys, exact case only.
      {"YouTube", "Custom (RTMP)", 10000, {120, 120, 130}, false},
      {"", "Custom (RTMP)", 10000, {120, 120, 130}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const ServicePreset& p = service_preset(c.key);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.max_kbps, c.max_kbps);
    EXPECT_EQ(p.colour, c.colour);
    EXPECT_EQ(p.server_fixed, c.fixed);
  }

  EXPECT_EQ(service_preset("custom").server, "rtmp://");
  EXPECT_TRUE(service_preset("kick").server.empty());
  EXPECT_EQ(service_preset("facebook").server.substr(0, 8), "rtmps://");
  EXPECT_EQ(service_preset("facebook").server.back(), '/');
  EXPECT_EQ(service_preset("youtube").server.substr(service_preset("youtube").server.size() - 6),
            "/live2");
  EXPECT_EQ(service_preset("instagram").note,
            "Instagram is vertical-first; viewers on phones will see the middle of the picture.");
  // The Facebook preset's trailing slash is not doubled.
  Destination fb = dest(std::string(service_preset("facebook").server), "k");
  EXPECT_EQ(destination_url(fb), std::string(service_preset("facebook").server) + "k");
}

}  // namespace
}  // namespace vesperine
