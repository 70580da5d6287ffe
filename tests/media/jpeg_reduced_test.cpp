// Large JPEG photos through FFmpeg's reduced decoding: the same picture as the whole decode, and
// every other picture, or any failure of FFmpeg's, goes the whole-decode way.
#include "media/jpeg_reduced.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

#include "media/picture_cache.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

// A smooth photo-like picture: colours change slowly, as in a photo shrunk a few times.
std::string write_jpeg(const TempDir& dir, const std::string& name, int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = uint8_t(x < w / 2 ? 40 : 220);
    }
  }
  const std::string path = (dir / name).string();
  EXPECT_NE(stbi_write_jpg(path.c_str(), w, h, 3, px.data(), 95), 0);
  return path;
}

TEST(ReducedJpeg, HalvesOnlyWhileAtLeastTheKeptSizeRemains) {
  struct Case {
    uint32_t w, h;
    int halvings;
  } cases[] = {
      {6000, 4000, 1},    // a 24-megapixel photo
      {5120, 3200, 1},    // exactly twice the kept size
      {5119, 3199, 1},    // FFmpeg rounds the halved size up
      {4000, 2600, 0},    // less than twice: decoded whole
      {2560, 1600, 0},    {20000, 12000, 2}, {24000, 15000, 3}, {100000, 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jpeg_halvings(c.w, c.h, fit_picture_size(c.w, c.h)), c.halvings) << c.w << "x" << c.h;
  }
}

TEST(ReducedJpeg, LooksLikeTheWholeDecode) {
  if (!fs::exists(kFfmpeg)) GTEST_SKIP() << "no " << kFfmpeg;
  TempDir dir;
  const std::string path = write_jpeg(dir, "photo.jpg", 5200, 3400);
  const PicturePtr whole = load_picture_file(path);
  const PicturePtr reduced = load_picture_file(path, kFfmpeg);
  ASSERT_TRUE(whole && reduced);
  ASSERT_EQ(reduced->width, whole->width);
  ASSERT_EQ(reduced->height, whole->height);
  EXPECT_EQ(reduced->width, 2447u);
  EXPECT_EQ(reduced->height, 1600u);
  ASSERT_EQ(reduced->pixels.size(), whole->pixels.size());
  uint64_t total = 0;
  int worst = 0;
  for (size_t i = 0; i < whole->pixels.size(); ++i) {
    const int d = std::abs(int(reduced->pixels[i]) - int(whole->pixels[i]));
    total += d;
    worst = std::max(worst, d);
  }
  EXPECT_LE(double(total) / whole->pixels.size(), 0.5);
  EXPECT_LE(worst, 8);
}

// A stand-in FFmpeg that fails: the large photo is still shown, decoded whole; a photo less than
// twice the kept size never starts FFmpeg at all.
TEST(ReducedJpeg, FailingFfmpegAndNormalPicturesDecodeWhole) {
  TempDir dir;
  const fs::path ran = dir / "ran";
  const fs::path fake = dir / "ffmpeg";
  test::write_recording_script(fake, ran, "exit 1");

  const std::string normal = write_jpeg(dir, "normal.jpg", 4000, 2600);
  const PicturePtr normal_whole = load_picture_file(normal);
  const PicturePtr normal_with = load_picture_file(normal, fake.string());
  ASSERT_TRUE(normal_whole && normal_with);
  EXPECT_EQ(normal_with->pixels, normal_whole->pixels);
  EXPECT_FALSE(fs::exists(ran)) << test::read_file(ran);

  const std::string large = write_jpeg(dir, "large.jpg", 5200, 3400);
  const PicturePtr large_whole = load_picture_file(large);
  const PicturePtr large_with = load_picture_file(large, fake.string());
  ASSERT_TRUE(large_whole && large_with);
  EXPECT_EQ(large_with->pixels, large_whole->pixels);
  EXPECT_NE(test::read_file(ran).find("-lowres 1"), std::string::npos);
}

}  // namespace
}  // namespace vesperine
