/*
 * Checks the string keys that name media sources: window keys reduce to the key of the screen they
 * lie on, video keys carry two flags and a path, and file names map to a media kind by extension.
 * The table-driven tests put the current input in SCOPED_TRACE, so a failure shows which row
 * broke. A key that can't be reduced must come back from normalized_key unchanged.
 */
#include "media/source_keys.h"

#include <gtest/gtest.h>

#include "media/media_kind.h"

namespace vesperine {
namespace {

struct CropCase {
  const char* key;
  bool normalised;
  const char* screen_key;
  float numbers[6];
};

// The index after @ may have spaces and a plus sign around it, and the label counts from one, so
// @1 gives Screen 2. Of the fields before the bar, the first six that parse are used: in
// 1.5,-2,3e1,4,5,6,7,8 the 7 and 8 are ignored. Fewer than six numbers, or a missing, negative or
// overflowing index, gives no crop.
TEST(SourceKeys, NormalizeWindowKeys) {
  const CropCase cases[] = {
      {"c:window:@1,10,20,300,200,2880,1800|Mail · Inbox",
       true,
       "c:screen:@1|Screen 2",
       {10, 20, 300, 200, 2880, 1800}},
      {"c:window:@ +2 , 0, 0, 640, 480, 1920, 1080|X",
       true,
       "c:screen:@2|Screen 3",
       {0, 0, 640, 480, 1920, 1080}},
      {"c:window:@0,a,1,2,3,4,5,6|X", true, "c:screen:@0|Screen 1", {1, 2, 3, 4, 5, 6}},
      {"c:window:@0,1.5,-2,3e1,4,5,6,7,8|X", true, "c:screen:@0|Screen 1", {1.5f, -2, 30, 4, 5, 6}},
      // Only plain decimal numbers count: names, hex and overflowing values are skipped.
      {"c:window:@0,nan,inf,0x10,1e99,1,2,3,4,5,6|X",
       true,
       "c:screen:@0|Screen 1",
       {1, 2, 3, 4, 5, 6}},
      {"c:window:@0,1,2,3,4,5,6", true, "c:screen:@0|Screen 1", {1, 2, 3, 4, 5, 6}},
      {"c:window:@0,10,20,300,200|X", false, "", {}},
      {"c:window:3,10,20,300,200,1,1|X", false, "", {}},
      {"c:window:@-1,1,2,3,4,5,6|X", false, "", {}},
      {"c:window:@,1,2,3,4,5,6|X", false, "", {}},
      {"c:window:@+,1,2,3,4,5,6|X", false, "", {}},
      {"c:window:@99999999999999999999,1,2,3,4,5,6|X", false, "", {}},
      {"c:window:@0|1,2,3,4,5,6", false, "", {}},
      {"c:screen:@0|Screen 1", false, "", {}},
      {"c:window:", false, "", {}},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.key);
    const auto crop = normalize_source_key(c.key);
    // Ends the test on a mismatch, so a key wrongly accepted is not compared with the empty
    // placeholders of a rejected row.
    ASSERT_EQ(crop.has_value(), c.normalised);
    if (!crop) {
      EXPECT_EQ(normalized_key(c.key), c.key);
      continue;
    }
    EXPECT_EQ(crop->screen_key, c.screen_key);
    const float got[6] = {
        crop->x, crop->y, crop->width, crop->height, crop->screen_width, crop->screen_height};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], c.numbers[i]) << i;
    EXPECT_EQ(normalized_key(c.key), c.screen_key);
  }
}

TEST(SourceKeys, TwoWindowsAndTheirScreenShareOneKey) {
  EXPECT_EQ(normalized_key("c:window:@0,1,2,3,4,5,6|A"), "c:screen:@0|Screen 1");
  EXPECT_EQ(normalized_key("c:window:@0,9,9,9,9,5,6|B"), "c:screen:@0|Screen 1");
  EXPECT_EQ(normalized_key("c:screen:@0|Screen 1"), "c:screen:@0|Screen 1");
}

// The prefix decides, colon included. Window keys count as screen keys, but the same word inside a
// video path does not.
TEST(SourceKeys, ScreenKeys) {
  EXPECT_FALSE(is_screen_key("c:screen"));
  EXPECT_TRUE(is_screen_key("c:screen:"));
  EXPECT_TRUE(is_screen_key("c:window:@0,1|x"));
  EXPECT_FALSE(is_screen_key("c:0|Cam"));
  EXPECT_FALSE(is_screen_key("v:10:/screen:x"));
}

// Byte 2 holds the loop flag, byte 3 the sound flag, and the path starts at byte 5. A key cut
// short reads its absent flags as off and its path as empty.
TEST(SourceKeys, VideoKeysRoundTrip) {
  EXPECT_EQ(video_source_key("/v/a.mp4", 1, 0), "v:10:/v/a.mp4");
  const VideoKeyParts parts = parse_video_key("v:10:/v/a.mp4");
  EXPECT_TRUE(parts.loop);
  EXPECT_FALSE(parts.sound);
  EXPECT_EQ(parts.path, "/v/a.mp4");
  EXPECT_EQ(sound_channel_key("v:01:/v/a.mp4"), "media:v:01:/v/a.mp4");

  struct Short {
    const char* key;
    bool loop, sound;
    const char* path;
  };
  const Short cases[] = {
      {"v:", false, false, ""},
      {"v:1", true, false, ""},
      {"v:11", true, true, ""},
      {"v:11:", true, true, ""},
      {"v:01:a", false, true, "a"},
      {"v:00:\xc3\xa9.mp4", false, false, "\xc3\xa9.mp4"},
      {"v:00\xc3\xa9.mp4", false, false, ""},  // byte 5 is inside a character
  };
  for (const Short& c : cases) {
    SCOPED_TRACE(c.key);
    const VideoKeyParts p = parse_video_key(c.key);
    EXPECT_EQ(p.loop, c.loop);
    EXPECT_EQ(p.sound, c.sound);
    EXPECT_EQ(p.path, c.path);
  }
}

// Only the last path component counts, and letter case is ignored. A trailing slash is dropped
// first, so dir.png/ is an image, while .png is a bare name with no extension.
TEST(MediaKinds, FromExtension) {
  struct Case {
    const char* path;
    std::optional<MediaKind> kind;
  };
  const Case cases[] = {
      {"Photo.JPG", MediaKind::Image},  {"/a/b/clip.MP4", MediaKind::Video},
      {"Song.Opus", MediaKind::Audio},  {"x.webp", MediaKind::Image},
      {"x.mpeg", MediaKind::Video},     {"x.flac", MediaKind::Audio},
      {"notes.txt", std::nullopt},      {"README", std::nullopt},
      {"archive.tar.gz", std::nullopt}, {".png", std::nullopt},
      {"dir.png/", MediaKind::Image},   {"dir.mp4/file", std::nullopt},
      {"name.", std::nullopt},          {"bad\xff.PNG", MediaKind::Image},
      {"x.tiff", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(media_kind_from_path(c.path), c.kind);
  }
}

}  // namespace
}  // namespace vesperine
