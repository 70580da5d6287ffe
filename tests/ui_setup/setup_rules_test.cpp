// The Stream setup window's rules: new destinations and their names, the upload estimate,
// card lines, encoder labels, the bit rate steps and changing the picture size.
#include <gtest/gtest.h>

#include "app/app.h"
#include "support/temp_dir.h"
#include "ui_setup/destination_edits.h"
#include "ui_setup/quality_choices.h"

namespace vesperine::test {
namespace {

// Every preset button reads (text 4.5:1 on its fill, WCAG 2) and stands out from the window
// (3:1, by its fill or its outline). White on Kick's green or Vimeo's blue did not read, and X's
// near-black pill vanished into the window.
TEST(Destinations, PresetButtonsAreReadable) {
  constexpr Rgb kPanel{24, 27, 35};
  // Two fixed points of the contrast formula, the largest possible ratio and equal colours, so
  // that a broken formula cannot make the preset checks below pass by accident.
  EXPECT_NEAR(ui::contrast_ratio(Rgb{0, 0, 0}, kWhite), 21.0, 1e-9);
  EXPECT_NEAR(ui::contrast_ratio(kPanel, kPanel), 1.0, 1e-9);
  for (const ServicePreset& preset : service_presets()) {
    SCOPED_TRACE(std::string(preset.name));
    // The allowed drift from the service's colour is the sum over the three channels. Shifting
    // each channel by 20 gives 60 and just passes; 21 each gives 63 and fails.
    const ui::ButtonColours colours = preset_button_colours(preset);
    EXPECT_GE(ui::contrast_ratio(colours.text, colours.fill), ui::kReadableText);
    EXPECT_GE(ui::contrast_ratio(colours.outline.value_or(colours.fill), kPanel), ui::kVisibleShape);
    // The service's colour stays recognisable: only deepened or lightened a little.
    EXPECT_LE(std::abs(colours.fill.r - preset.colour[0]) + std::abs(colours.fill.g - preset.colour[1]) +
                  std::abs(colours.fill.b - preset.colour[2]),
              60);
  }
  EXPECT_EQ(preset_button_colours(service_preset("kick")).text, kDark);
  EXPECT_EQ(preset_button_colours(service_preset("youtube")).text, kWhite);
  // The outline is there only for a fill that would not stand out by itself, so one preset of each
  // kind is pinned.
  EXPECT_TRUE(preset_button_colours(service_preset("x")).outline.has_value());
  EXPECT_FALSE(preset_button_colours(service_preset("youtube")).outline.has_value());
}

TEST(Destinations, PresetButtonsNameByServiceCount) {
  const ServicePreset& youtube = service_preset("youtube");
  std::vector<Destination> list;
  // The name is made from the list as it stands before the push: no YouTube entry gives the plain
  // name, one gives "YouTube 2".
  list.push_back(new_destination(youtube, list));
  list.push_back(new_destination(youtube, list));
  EXPECT_EQ(list[0].name, "YouTube");
  EXPECT_EQ(list[1].name, "YouTube 2");
  // After this rename just one entry still has a YouTube name, yet two have the service, so the
  // next is number 3.
  list[0].name = "Main channel";
  list.push_back(new_destination(youtube, list));
  EXPECT_EQ(list[2].name, "YouTube 3");  // counted by service, not by name
  EXPECT_EQ(list[2].service, "youtube");
  EXPECT_EQ(list[2].server, youtube.server);
  EXPECT_TRUE(list[2].key.empty());
  EXPECT_TRUE(list[2].enabled);
  // Three YouTube entries do not count towards another service, so its first destination gets the
  // bare preset name.
  const Destination other = new_destination(service_preset("facebook"), list);
  EXPECT_EQ(other.name, service_preset("facebook").name);
}

TEST(Destinations, UploadSummary) {
  struct Case {
    uint32_t kbps;
    size_t usable;
    std::string text;
  };
  // The figure includes headroom: two streams at 4000 kbps are 8 Mbps of picture, but 12.5 is
  // asked for. With nothing ready the estimate is for one stream, 6.2, rather than a useless zero.
  // The noun is singular for exactly one.
  const Case cases[] = {
      {4000, 0, "0 destinations ready. Your internet upload should be at least 6.2 Mbps for this."},
      {4000, 2, "2 destinations ready. Your internet upload should be at least 12.5 Mbps for this."},
      {6000, 1, "1 destination ready. Your internet upload should be at least 9.2 Mbps for this."},
      {1500, 3, "3 destinations ready. Your internet upload should be at least 7.5 Mbps for this."},
  };
  for (const Case& c : cases) EXPECT_EQ(upload_summary(c.kbps, c.usable), c.text);
  // A hand-edited huge bit rate does not wrap round to a small figure.
  EXPECT_GT(needed_upload_mbps(4'000'000'000u, 4), 1e6);
}

TEST(Destinations, UsableNeedsSwitchOnKeyAndRtmpServer) {
  // B, C and D each break a single condition, so dropping any one of those conditions from the
  // rule raises the count above 1.
  const std::vector<Destination> list = {
      {"youtube", "A", "rtmp://a.example/live2", "abcd", true},
      {"youtube", "B", "rtmp://a.example/live2", "  ", true},    // blank key
      {"youtube", "C", "rtmp://a.example/live2", "abcd", false},  // switched off
      {"custom", "D", "a.example/live", "abcd", true},            // no scheme
  };
  EXPECT_EQ(usable_destination_count(list), 1u);
}

TEST(Destinations, CardLines) {
  EXPECT_EQ(check_line(DestinationCheck{}), "Checking…");
  EXPECT_EQ(check_line(DestinationCheck{false, true, "Reached h in 3 ms"}), "✔ Reached h in 3 ms");
  EXPECT_EQ(check_line(DestinationCheck{false, false, "Could not find h"}), "✖ Could not find h");
  // Works on a copy, so the limit set here does not leak into the shared preset.
  ServicePreset capped = service_preset("custom");
  capped.name = "Limited";
  capped.max_kbps = 4500;
  // The limit itself is still accepted: 4500 gives no warning, 6000 does.
  EXPECT_FALSE(bitrate_warning(capped, 4500));
  EXPECT_EQ(bitrate_warning(capped, 6000), "Limited accepts up to 4500 kbps. Lower the quality in the next tab.");
  Destination spaced{"custom", "A", "rtmp://h/app", "  my stream key ", true};
  EXPECT_EQ(stream_key_warning(spaced),
            "This stream key has a space in it, so Vesperine will not stream here. Stream keys "
            "never contain spaces: copy the key again from the platform.");
  // The count has to agree with the warning, or the window would call a destination ready that
  // will not be streamed to.
  EXPECT_EQ(usable_destination_count({spaced}), 0u);
  // Spaces around a key are forgiven, as they often come along when pasting; only one inside the
  // key is an error.
  spaced.key = "  my-stream-key ";
  EXPECT_FALSE(stream_key_warning(spaced));
}

TEST(Quality, EncoderLabelsAndOffers) {
  EXPECT_EQ(encoder_label("libx264"), "Software (works on every computer)");
  EXPECT_EQ(encoder_label("h264_videotoolbox"), "Apple hardware (Mac, light on the computer)");
  EXPECT_EQ(encoder_label("h264_vaapi"), "Linux hardware (VA-API)");
  // An encoder without a label of its own still gets readable text instead of its raw name.
  EXPECT_EQ(encoder_label("h264_foo"), "Other");
  // Having a label does not mean being offered: h264_vaapi is left out of the choices even when it
  // is available.
  EXPECT_EQ(encoder_options({"libx264", "h264_videotoolbox", "h264_vaapi"}),
            (std::vector<std::string>{"libx264", "h264_videotoolbox"}));
  EXPECT_TRUE(encoder_options({}).empty());
}

TEST(Quality, BitrateStaysOnTheSlidersSteps) {
  // Values are held to 1500 to 9000 and rounded to the nearest 250. 4100 is 100 above 4000 and 150
  // below 4250, so it goes down; 4130 is 130 above and 120 below, so it goes up.
  EXPECT_EQ(snap_bitrate(0), 1500u);
  EXPECT_EQ(snap_bitrate(1500), 1500u);
  EXPECT_EQ(snap_bitrate(4100), 4000u);
  EXPECT_EQ(snap_bitrate(4130), 4250u);
  EXPECT_EQ(snap_bitrate(9000), 9000u);
  EXPECT_EQ(snap_bitrate(1'000'000), 9000u);
}

TEST(Quality, PictureSizeSetsItsBitrateAndTheFrameSize) {
  TempDir dir;
  auto app = App::create_headless(LaunchOptions{}, (dir / "config").string());
  // A rate that belongs to neither picture size used below, so the first change has to overwrite
  // it to pass.
  app->settings.bitrate_kbps = 3000;
  change_quality(*app, Quality::Hd1080);
  EXPECT_EQ(app->settings.quality, Quality::Hd1080);
  EXPECT_EQ(app->settings.bitrate_kbps, 6000u);
  // The setting alone is not enough: the running engine must have taken the new canvas size too.
  EXPECT_EQ(app->engine->snapshot().canvas, (std::array<uint32_t, 2>{1920, 1080}));
  change_quality(*app, Quality::Hd720);
  EXPECT_EQ(app->settings.bitrate_kbps, 4000u);
  EXPECT_EQ(app->engine->snapshot().canvas, (std::array<uint32_t, 2>{1280, 720}));
  // A toast would mean that one of the changes had something to report to the user.
  EXPECT_TRUE(app->toasts.empty());
}

}  // namespace
}  // namespace vesperine::test
