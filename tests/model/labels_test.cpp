/*
 * Checks the texts made from model values, namely file names, background and ad labels and debug
 * output, along with equality between those values. The cases fix what happens to odd paths and
 * bad bytes, and which fields count as a difference.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/debug_text.h"
#include "model/live_state.h"

namespace vesperine {
namespace {

// Trailing slashes and single dots are passed over. A path with no usable last name, such as / or
// one ending in .., is returned whole, and an invalid byte becomes U+FFFD.
TEST(FileDisplayName, LastComponentOrWholeText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/a/Pictures/sunrise.png", "sunrise.png"},
      {"clip.mp4", "clip.mp4"},
      {"/home/a/dir/", "dir"},
      {"/home/a/./b.jpg", "b.jpg"},
      {"/", "/"},
      {"/home/a/..", "/home/a/.."},
      {"", ""},
      {"/x/bad\xFF.png", "bad\uFFFD.png"},
  };
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(file_display_name(path), name);
  }
}

// A camera label drops the text up to the first bar and keeps later bars; without a bar the whole
// text is used.
TEST(BackgroundLabels, ShortAndLong) {
  struct Row {
    Background background;
    std::string short_label;
    std::string label;
  };
  const std::vector<Row> rows = {
      {Background::color({1, 2, 3}), "Solid colour", "Solid colour"},
      {Background::gradient({1, 2, 3}, {4, 5, 6}), "Gradient", "Gradient"},
      {Background::image("/p/a.png"), "a.png", "Picture: a.png"},
      {Background::video("/v/b.mp4"), "b.mp4", "Video: b.mp4"},
      {Background::camera("0|FaceTime HD|x"), "FaceTime HD|x", "Camera: FaceTime HD|x"},
      {Background::camera("plain"), "plain", "Camera: plain"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.background.short_label(), row.short_label);
    EXPECT_EQ(row.background.label(), row.label);
  }
  EXPECT_EQ(AdItem::image("/a/p.png").label(), "Picture: p.png");
  EXPECT_EQ(AdItem::video("/a/v.mov").label(), "Video: v.mov");
  EXPECT_EQ(AdItem::text("Title", "Body", {}).label(), "Title");
}

TEST(ValueEquality, SlidesAndMedia) {
  Slide a{SlideKind::Media, "t", "c", std::nullopt, "l"};
  Slide b = a;
  EXPECT_EQ(a, b);
  // Same path, different kind: the path alone must not make two references equal.
  a.media = MediaRef::image("/x.png");
  b.media = MediaRef::video("/x.png", false, false);
  EXPECT_NE(a, b);
  b.media = MediaRef::image("/x.png");
  EXPECT_EQ(a, b);
  EXPECT_NE(MediaRef::video("/v", true, false), MediaRef::video("/v", true, true));
  EXPECT_NE(Background::image("/p"), Background::video("/p"));
}

TEST(DebugText, ChangesExactlyWhenAFieldChanges) {
  Look look;
  const std::string before = debug_text(look);
  EXPECT_EQ(debug_text(Look{}), before);
  // The smallest possible step, so the debug text must print enough digits to show it. The default
  // size must not be exactly 2, or nothing would move.
  look.size = std::nextafter(look.size, 2.0f);
  EXPECT_NE(debug_text(look), before);
  EXPECT_EQ(debug_text(Showable{}), "Showable{\"visible\":false,\"t0\":-10.0}");
  BreakScene brk;
  const std::string brk_before = debug_text(brk);
  // Relies on a default BreakScene having at least one ad to remove.
  brk.ads.pop_back();
  EXPECT_NE(debug_text(brk), brk_before);
}

}  // namespace
}  // namespace vesperine
