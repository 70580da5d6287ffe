/*
 * Checks the rules that turn plain facts about sources into what the panel shows: tile text and
 * tone, badges, the output a corner edit goes to, help, framing limits and the chooser's search.
 * Inputs are built by hand and results compared directly, with no app and no drawing. Two ideas
 * recur: a mirrored pair counts as output 0 alone, and a wait becomes a problem only after more
 * than 6 seconds. The last tests cover the pixel work behind thumbnails and still pictures.
 */
#include "ui_sources/sources_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui_sources/sources_panel.h"

namespace vesperine::test {
namespace {

TEST(SourcesRules, TileStateText) {
  const auto text = [](TileFacts f) { return std::string(tile_state(f).text); };
  // Facts left at their defaults describe a camera with no picture yet; the cases below change
  // only the fields that matter to them.
  TileFacts camera;
  EXPECT_EQ(text(camera), "Starting\u2026");
  TileFacts screen;
  screen.screen = true;
  screen.screen_access = false;
  EXPECT_EQ(text(screen), "Needs screen permission");
  EXPECT_EQ(tile_state(screen).tone, TileTone::Amber);
  TileFacts other_screen;
  other_screen.screen = true;
  other_screen.current_screen = false;
  EXPECT_EQ(text(other_screen), "Click to view live");
  // An error wins over a long wait: 30 seconds alone would give the "allow access?" text.
  TileFacts broken;
  broken.has_error = true;
  broken.waiting = true;
  broken.waiting_seconds = 30;
  EXPECT_EQ(text(broken), "Can't open: see help");
  EXPECT_EQ(tile_state(broken).tone, TileTone::Red);
  TileFacts slow;
  slow.waiting = true;
  slow.waiting_seconds = 6.0;  // not yet: more than 6 s
  EXPECT_EQ(text(slow), "Starting\u2026");
  slow.waiting_seconds = 6.5;
  EXPECT_EQ(text(slow), "No picture yet: allow access?");
  // A video that is not previewed does not run: it is not starting either.
  TileFacts video;
  video.kind = TileKind::Video;
  video.requested = false;
  EXPECT_EQ(text(video), "Click to preview");
  video.requested = true;
  EXPECT_EQ(text(video), "Starting\u2026");
  // A picture that cannot be read says so instead of "Starting…" for ever.
  TileFacts picture;
  picture.kind = TileKind::Picture;
  EXPECT_EQ(text(picture), "Starting\u2026");
  // The failure flag must win over the default "Starting" text, as nothing else would ever end it.
  picture.picture_failed = true;
  EXPECT_EQ(text(picture), "Can't open this picture");
}

TEST(SourcesRules, Badges) {
  const Background cam = Background::camera("0|Cam");
  // The four flags place the camera as background or corner picture on output 0, then on output 1.
  struct Case {
    bool mirror;
    bool bg0, pip0, bg1, pip1;
    std::optional<std::string_view> badge;
  } cases[] = {
      {false, false, false, false, false, std::nullopt},
      {false, true, false, false, false, "ON SCREEN"},
      {false, false, false, false, true, "ON STREAM"},
      {false, true, false, false, true, "ON AIR"},  // background on one, corner picture on the other
      {true, false, false, true, false, std::nullopt},  // same picture: only output 0 counts
      {true, false, true, false, false, "ON AIR"},
  };
  // A new LiveState for each row keeps a camera placed by one row from counting in the next.
  for (const Case& c : cases) {
    LiveState live;
    live.mirror = c.mirror;
    if (c.bg0) live.outputs[0].background = cam;
    if (c.pip0) live.outputs[0].pip = cam;
    if (c.bg1) live.outputs[1].background = cam;
    if (c.pip1) live.outputs[1].pip = cam;
    EXPECT_EQ(tile_badge(cam, live), c.badge);
  }
}

TEST(SourcesRules, OnAirText) {
  // An output with nothing set has a gradient background and no second picture.
  OutputLive out;
  EXPECT_EQ(on_air_text(out), "Gradient");
  out.pip = Background::camera("0|Front camera");
  out.pip_layout = PipLayout::Corner;
  EXPECT_EQ(on_air_text(out), "Gradient + Front camera in the corner");
  out.pip_layout = PipLayout::Side;
  // Images are named by the last part of their path, cameras by the text after the bar in their
  // key.
  out.background = Background::image("/p/cross.png");
  EXPECT_EQ(on_air_text(out), "cross.png | Front camera side by side");
}

TEST(SourcesRules, CornerChoices) {
  EXPECT_EQ(corner_output(ClickTarget::StreamOnly, false), 1);
  // When mirrored, the stream shows output 0's picture, so the edit must go there even for
  // StreamOnly.
  EXPECT_EQ(corner_output(ClickTarget::StreamOnly, true), 0);
  EXPECT_EQ(corner_output(ClickTarget::ScreenOnly, false), 0);
  EXPECT_EQ(corner_output(ClickTarget::Both, false), 0);
  // A size counts as selected only when close to the chip's: 0.355 is 0.005 from 0.36 and matches,
  // while 0.30 is 0.04 from one chip and 0.06 from the other, so neither lights up.
  EXPECT_FALSE(corner_size_selected(0.30f, 0.26f));
  EXPECT_FALSE(corner_size_selected(0.30f, 0.36f));
  EXPECT_TRUE(corner_size_selected(0.355f, 0.36f));
  EXPECT_TRUE(corner_size_selected(0.36f, 0.36f));
}

TEST(SourcesRules, HelpFitsTheSource) {
  EXPECT_EQ(help_kind(Background::camera("0|Cam")), HelpKind::Camera);
  // Screens and windows are also made with Background::camera; the start of the key is what tells
  // them from a real camera.
  EXPECT_EQ(help_kind(Background::camera("screen:@0|Screen 1")), HelpKind::Screen);
  EXPECT_EQ(help_kind(Background::camera("window:@0,1,2,3,4,5,6|Notes")), HelpKind::Screen);
  EXPECT_EQ(help_kind(Background::video("/v/a.mp4")), HelpKind::Video);
  // A video file gets file advice, never camera or screen advice.
  EXPECT_EQ(help_texts(HelpKind::Video).title, "The video isn't playing");
  EXPECT_EQ(help_texts(HelpKind::Camera).title, "The camera picture isn't coming through");
  EXPECT_EQ(help_texts(HelpKind::Screen).title, "The screen picture isn't coming through");
  // At exactly 6.0 seconds there is no help yet, the same bound as the tile's text. An error needs
  // no wait at all.
  EXPECT_FALSE(needs_help(false, true, 6.0));
  EXPECT_TRUE(needs_help(false, true, 6.1));
  EXPECT_TRUE(needs_help(true, false, 0));

  std::string long_message;
  for (int i = 0; i < 300; ++i) long_message += "\u00E9";  // 300 two-byte letters
  const std::string cut = first_chars(long_message, 140);
  // 140 letters of two bytes are 280 bytes. A cut counted in bytes would keep 140 of them, only 70
  // letters.
  EXPECT_EQ(cut.size(), 280u);
  EXPECT_EQ(first_chars("short", 140), "short");
}

TEST(SourcesRules, FramingNeverStoresNonFiniteOrOutOfRange) {
  const CamAdjust before{2.0f, 0.1f, -0.2f};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CamAdjust edited{nan, 5.0f, -std::numeric_limits<float>::infinity()};
  // The two kinds of bad value are treated differently: NaN and infinity fall back to the value
  // before the edit (zoom 2.0, y -0.2), while the finite 5.0 is clamped to the limit 1.0.
  const CamAdjust sane = sane_framing(edited, before);
  EXPECT_EQ(sane.zoom, 2.0f);
  EXPECT_EQ(sane.x, 1.0f);
  EXPECT_EQ(sane.y, -0.2f);
  // Zoom has a lower limit of 1, so 0.5 becomes 1.0.
  EXPECT_EQ(sane_framing(CamAdjust{0.5f, 0, 0}, before).zoom, 1.0f);
}

TEST(SourcesRules, StalledCameras) {
  const std::vector<StalledCamera> cams{{"Logitech C920", "1-2", 0x046d, 0x082d}, {"Elgato", "1-3", 1, 2}};
  EXPECT_EQ(stalled_names(cams), "Logitech C920 and Elgato");
  // One camera at three failures is not enough while the other has two: every stalled camera must
  // reach three.
  std::map<std::string, uint8_t> failures{{failure_key(cams[0]), 3}, {failure_key(cams[1]), 2}};
  EXPECT_FALSE(usb_card_needed(cams, failures, false));
  failures[failure_key(cams[1])] = 3;
  EXPECT_TRUE(usb_card_needed(cams, failures, false));
  // A needed fix brings the card without any counted failure, but never without a stalled camera.
  EXPECT_TRUE(usb_card_needed(cams, {}, true));
  EXPECT_FALSE(usb_card_needed({}, {}, true));
}

TEST(SourcesRules, ChooserFilter) {
  const CaptureTarget screen{"screen:@0|Screen 1", "Screen 1", "Whole screen", false};
  const CaptureTarget notes{"window:@0,0,0,800,600,1920,1080|Notes", "Firefox \u00B7 Sermon Notes",
                            "\nWindow on Screen 1 (800\u00D7600)", true};
  // The title is in capitals with an accented letter, so lower-casing ASCII letters alone would
  // miss the match.
  const CaptureTarget accent{"window:@0,0,0,800,600,1920,1080|Etude", "Viewer \u00B7 \u00C9TUDE",
                             "\nWindow on Screen 1 (800\u00D7600)", true};
  struct Case {
    const CaptureTarget& target;
    // Which list is being shown; it must equal the target's last field, whatever the search says.
    bool windows;
    std::string search;
    bool kept;
  } cases[] = {
      {screen, false, "", true},
      {screen, true, "", false},        // wrong kind
      {notes, true, "sermon", true},    // both sides lower-cased
      {notes, true, " notes", true},    // a leading space must match a space
      {notes, true, "  notes", false},  // not trimmed
      {notes, true, "window on", false},  // the detail line is not searched
      {accent, true, "\u00E9tude", true},  // a letter outside ASCII
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(chooser_filter(c.target, c.windows, c.search), c.kept);
  }
}

TEST(FrameThumbnail, EveryStepthPixelWithFullAlpha) {
  CaptureFrame frame;
  frame.width = 4;
  frame.height = 4;
  // The first two bytes tell which pixel was copied and that channels keep their order. Alpha is
  // 9, so the 255 expected below can't come from the source.
  for (uint8_t i = 0; i < 16; ++i) frame.pixels.insert(frame.pixels.end(), {i, uint8_t(i + 100), 7, 9});
  const Thumb half = frame_thumbnail(frame, 2);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 2u);
  const uint8_t picked[] = {0, 2, 8, 10};  // pixels (0,0), (2,0), (0,2), (2,2)
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(half.rgba[i * 4], picked[i]);
    EXPECT_EQ(half.rgba[i * 4 + 1], picked[i] + 100);
    EXPECT_EQ(half.rgba[i * 4 + 3], 255);
  }
  EXPECT_EQ(frame_thumbnail(frame, 0).width, 4u);  // step 0 counts as 1
  // A step larger than the frame gives an empty thumbnail, not a single pixel.
  const Thumb none = frame_thumbnail(frame, 5);
  EXPECT_EQ(none.width, 0u);
  EXPECT_TRUE(none.rgba.empty());
}

}  // namespace
}  // namespace vesperine::test

#include "ui_sources/source_tile.h"

namespace vesperine::test {
namespace {

// The source is 2:1 and the result 16:9, so the size is fixed whatever the picture's shape.
TEST(StillPicture, ScaledToExactly640By360) {
  Picture picture;
  picture.width = 100;
  picture.height = 50;
  for (int i = 0; i < 100 * 50; ++i) picture.pixels.insert(picture.pixels.end(), {200, 30, 40, 255});
  const Thumb still = still_picture(picture);
  ASSERT_EQ(still.width, 640u);
  ASSERT_EQ(still.height, 360u);
  ASSERT_EQ(still.rgba.size(), 640u * 360u * 4u);
  EXPECT_EQ(still.rgba[0], 200);
  // The green byte of the last pixel: with the first pixel checked too, the picture reaches both
  // opposite corners.
  EXPECT_EQ(still.rgba[still.rgba.size() - 3], 30);
  EXPECT_TRUE(still_picture(Picture{}).rgba.empty());
}

}  // namespace
}  // namespace vesperine::test
