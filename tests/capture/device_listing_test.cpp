/*
 * Checks how FFmpeg's text listing becomes index and name pairs, and how those pairs then feed two
 * separate uses: the devices offered to the operator, and a cache that turns a name back into an
 * index. The parser tests work on fixed text, and the cache tests on a lister and a clock passed
 * in as functions, so neither needs a camera or real waiting. The cache answers from its last
 * successful listing, so a lookup finds nothing until a refresh or a list has run. The last test
 * covers the background scan, which hands its result over a channel.
 */
#include "capture/device_listing.h"

#include <gtest/gtest.h>

#include "capture/device_cache.h"
#include "capture/device_lookup.h"

namespace vesperine {
namespace {

// What FFmpeg's avfoundation input prints for -list_devices (standard error).
constexpr std::string_view kListing =
    "[AVFoundation indev @ 0x7f8b1c004a00] AVFoundation video devices:\r\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [0] FaceTime HD Camera\r\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [1] USB Video\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [2] USB Video\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [3] Capture screen 0\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [4]Broken line without space\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [5]  \n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [6] Capture screen 1\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] AVFoundation audio devices:\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [0] MacBook Pro Microphone\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] AVFoundation video devices:\n"
    "[AVFoundation indev @ 0x7f8b1c004a00] [7] Never read\n"
    ": Input/output error\n";

// The second video header, after the audio one, does not reopen the section, so entry 7 stays out.
// Entry 4 lacks the space after its bracket and entry 5 has a blank name; both are skipped without
// ending the section. The carriage returns on the first lines must not end up in the names.
TEST(AvfoundationListing, ReadsTheVideoSectionOnly) {
  const std::vector<VideoPair> expected = {{"0", "FaceTime HD Camera"},
                                           {"1", "USB Video"},
                                           {"2", "USB Video"},
                                           {"3", "Capture screen 0"},
                                           {"6", "Capture screen 1"}};
  EXPECT_EQ(parse_avfoundation_listing(kListing), expected);
  // Lines before the section and a listing without one give nothing.
  EXPECT_TRUE(parse_avfoundation_listing("[x @ 0x1] [0] Early camera\n").empty());
  EXPECT_TRUE(parse_avfoundation_listing("Unknown input format: 'avfoundation'\n").empty());
  // Invalid UTF-8 in a name is replaced, never passed on.
  const auto lossy =
      parse_avfoundation_listing("video devices:\n[a @ 1] [0] Cam\xff\n");
  // Stops here on a wrong count, because the next line indexes the first element.
  ASSERT_EQ(lossy.size(), 1u);
  // The byte 0xFF never occurs in UTF-8; the three bytes expected in its place encode U+FFFD, the
  // replacement character.
  EXPECT_EQ(lossy[0].name, "Cam\xEF\xBF\xBD");
  EXPECT_EQ(avfoundation_listing_args(),
            (std::vector<std::string>{"-hide_banner", "-f", "avfoundation", "-list_devices",
                                      "true", "-i", ""}));
}

TEST(AvfoundationListing, TurnsIntoCamerasThenScreens) {
  // Cameras keep FFmpeg's index in their key, and a repeated name gets a number so the operator
  // can tell the two apart. Screens do not carry that index: entry 6, "Capture screen 1", becomes
  // screen:@1 with the label "Screen 2".
  const std::vector<CaptureDevice> expected = {
      {"0|FaceTime HD Camera", "FaceTime HD Camera", false},
      {"1|USB Video (1)", "USB Video (1)", false},
      {"2|USB Video (2)", "USB Video (2)", false},
      {"screen:@0|Screen 1", "Screen 1", true},
      {"screen:@1|Screen 2", "Screen 2", true}};
  EXPECT_EQ(pairs_to_devices(parse_avfoundation_listing(kListing)), expected);

  // Screens listed before cameras still come after them.
  const std::vector<CaptureDevice> reordered = {{"1|Cam", "Cam", false},
                                                {"screen:@0|Screen 1", "Screen 1", true}};
  EXPECT_EQ(pairs_to_devices({{"0", "Capture screen 0"}, {"1", "Cam"}}), reordered);
}

TEST(AvfoundationListing, OnlyCaptureScreenWithANumberIsAScreen) {
  struct Case {
    std::string_view name;
    std::optional<uint64_t> n;
  };
  // One plus sign and spaces around the digits are accepted. A minus sign, trailing letters or a
  // number too large for 64 bits give no value rather than a wrapped or partial one, and the
  // prefix must match in case.
  const Case cases[] = {
      {"Capture screen 0", 0},
      {"Capture screen 12", 12},
      {"Capture screen +3", 3},
      {"Capture screen  4 ", 4},
      {"Capture screen ", std::nullopt},
      {"Capture screen", std::nullopt},
      {"Capture screen main", std::nullopt},
      {"Capture screen +", std::nullopt},
      {"Capture screen -", std::nullopt},
      {"Capture screen -1", std::nullopt},
      {"Capture screen 1x", std::nullopt},
      {"Capture screen 99999999999999999999999", std::nullopt},
      {"capture screen 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(capture_screen_number(c.name), c.n) << c.name;
}

TEST(DeviceCache, KeepsOnlyNamesListedOnce) {
  // "USB Video" is listed at 1 and 2, so the name alone cannot choose an index and is left out.
  // The device list numbers such names instead.
  const auto map = unique_name_map(parse_avfoundation_listing(kListing));
  const std::map<std::string, std::string> expected = {
      {"FaceTime HD Camera", "0"}, {"Capture screen 0", "3"}, {"Capture screen 1", "6"}};
  EXPECT_EQ(map, expected);
}

struct FakeLister {
  int calls = 0;
  bool runs = true;
  std::vector<VideoPair> pairs = {{"/dev/v4l/by-id/cam", "Cam"}, {"640x480+0+0", "Capture screen 0"}};
};

TEST(DeviceCache, RefreshListsAtMostOncePerThreeSeconds) {
  FakeLister fake;
  double now = 100.0;
  // The lister and the clock capture by reference, so changing fake or now between calls changes
  // what the cache sees next.
  DeviceCache cache(
      [&](const std::string& ffmpeg) -> std::optional<std::vector<VideoPair>> {
        EXPECT_EQ(ffmpeg, "/usr/bin/ffmpeg");
        ++fake.calls;
        // No value means the listing could not run, which the cache treats differently from a
        // listing that ran.
        if (!fake.runs) return std::nullopt;
        return fake.pairs;
      },
      [&] { return now; });

  EXPECT_EQ(cache.index_for_name("Cam"), std::nullopt);  // never lists by itself
  EXPECT_EQ(fake.calls, 0);
  cache.refresh("/usr/bin/ffmpeg");
  EXPECT_EQ(fake.calls, 1);
  EXPECT_EQ(cache.index_for_name("Cam"), "/dev/v4l/by-id/cam");
  EXPECT_EQ(cache.index_for_name("Capture screen 0"), "640x480+0+0");
  EXPECT_EQ(cache.index_for_name("cam"), std::nullopt);  // byte for byte

  // At 102.9 the listing made at 100.0 is still under three seconds old, so the count stays at 1.
  now += 2.9;
  cache.refresh("/usr/bin/ffmpeg");
  EXPECT_EQ(fake.calls, 1);
  now += 0.1;  // 3.0 s after the listing
  cache.refresh("/usr/bin/ffmpeg");
  EXPECT_EQ(fake.calls, 2);

  // A listing that could not run leaves the old cache, however old, and returns nothing.
  fake.runs = false;
  now += 100;
  EXPECT_TRUE(cache.list("/usr/bin/ffmpeg").empty());
  EXPECT_EQ(cache.index_for_name("Cam"), "/dev/v4l/by-id/cam");
  // A listing that ran but found a name twice drops it.
  fake.runs = true;
  fake.pairs = {{"a", "Cam"}, {"b", "Cam"}};
  // The clock has not moved since the failed attempt, yet this call runs the lister again.
  const auto devices = cache.list("/usr/bin/ffmpeg");
  // Both cameras are still returned to the caller; only the lookup by name loses them.
  EXPECT_EQ(devices.size(), 2u);
  EXPECT_EQ(cache.index_for_name("Cam"), std::nullopt);
}

TEST(DeviceCache, AnswersTheMediaManagersLookups) {
  int calls = 0;
  DeviceCache cache(
      [&](const std::string&) -> std::optional<std::vector<VideoPair>> {
        ++calls;
        return std::vector<VideoPair>{{"1280x720+0+0", "Capture screen 0"}};
      },
      [] { return 5.0; });
  const auto lookup = make_device_lookup(cache);
  EXPECT_EQ(lookup->device_index_for_name("Capture screen 0"), std::nullopt);
  lookup->refresh_device_cache("ffmpeg");
  lookup->refresh_device_cache("ffmpeg");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lookup->device_index_for_name("Capture screen 0"), "1280x720+0+0");
}

TEST(DeviceScan, SendsOneResultAndSurvivesAGoneReceiver) {
  auto [tx, rx] = bounded_channel<DeviceScanResult>(1);
  run_device_scan({std::move(tx), "/nonexistent/ffmpeg"});
  RecvStatus status;
  auto result = rx.recv_for(std::chrono::seconds(5), &status);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->stalled.empty());
  EXPECT_TRUE(result->failures.empty());
  // Nothing more arrives, and the status must be Closed rather than a timeout: the job owned the
  // sender and has let go of it.
  EXPECT_TRUE(rx.recv_for(std::chrono::seconds(1), &status) == std::nullopt);
  EXPECT_EQ(status, RecvStatus::Closed);

  auto [tx2, rx2] = bounded_channel<DeviceScanResult>(1);
  // Closed before the job starts, so its send is certain to find no receiver.
  rx2.close();
  run_device_scan({std::move(tx2), "/nonexistent/ffmpeg"});  // must simply return
}

}  // namespace
}  // namespace vesperine
