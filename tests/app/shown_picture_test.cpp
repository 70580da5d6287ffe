// A monitor's picture: made at the size it is shown, remade for a new frame or a new size, and
// uploaded only when its pixels changed.
#include "app/shown_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vesperine::test {
namespace {

struct Uploads {
  struct One {
    int width, height;
    std::vector<uint8_t> rgba;
    GlTexture::Part changed;
  };
  std::vector<One> made;
  ShownPicture::Upload fn() {
    return [this](const uint8_t* rgba, int w, int h, const GlTexture::Part& changed) {
      made.push_back({w, h, std::vector<uint8_t>(rgba, rgba + static_cast<size_t>(w) * h * 4), changed});
    };
  }
};

// 1280 × 720: left half red, right half blue, opaque.
std::vector<uint8_t> two_halves(uint8_t red = 220) {
  std::vector<uint8_t> frame(1280u * 720u * 4u);
  for (size_t y = 0; y < 720; ++y) {
    for (size_t x = 0; x < 1280; ++x) {
      uint8_t* p = &frame[(y * 1280 + x) * 4];
      const bool left = x < 640;
      p[0] = left ? red : 0;
      p[1] = 0;
      p[2] = left ? 0 : 200;
      p[3] = 255;
    }
  }
  return frame;
}

TEST(ShownPicture, IsUploadedAtTheShownSizeAndKeepsThePicture) {
  ShownPicture picture;
  Uploads uploads;
  const auto frame = two_halves();
  EXPECT_TRUE(picture.update(1, frame, 1280, 720, 360, uploads.fn()));
  ASSERT_EQ(uploads.made.size(), 1u);
  const Uploads::One& made = uploads.made[0];
  ASSERT_EQ(made.width, 360);
  ASSERT_EQ(made.height, 203);
  const auto at = [&](int x, int y) { return &made.rgba[(static_cast<size_t>(y) * 360 + x) * 4]; };
  EXPECT_EQ(at(10, 100)[0], 220);
  EXPECT_EQ(at(10, 100)[2], 0);
  EXPECT_EQ(at(350, 100)[0], 0);
  EXPECT_EQ(at(350, 100)[2], 200);
  for (int x = 0; x < 360; x += 7) EXPECT_EQ(at(x, 202)[3], 255) << "the picture stays opaque";
}

TEST(ShownPicture, IsUploadedOnlyWhenANewFrameOrSizeChangesWhatIsShown) {
  ShownPicture picture;
  Uploads uploads;
  const auto frame = two_halves();
  const auto brighter = two_halves(250);
  picture.update(1, frame, 1280, 720, 360, uploads.fn());
  struct Step {
    const char* what;
    uint64_t serial;
    const std::vector<uint8_t>* pixels;
    int shown_width;
    bool uploads;
    int width;  // of the upload, when there is one
  };
  const Step steps[] = {
      {"same frame again", 1, &frame, 360, false, 0},
      {"a new frame with the same picture", 2, &frame, 360, false, 0},
      {"a new frame with another picture", 3, &brighter, 360, true, 360},
      {"the same frame shown wider", 3, &brighter, 480, true, 480},
      {"shown wider than the frame: the frame itself", 3, &brighter, 2000, true, 1280},
      {"back to the monitor size", 3, &brighter, 480, true, 480},
  };
  for (const Step& step : steps) {
    const size_t before = uploads.made.size();
    EXPECT_EQ(picture.update(step.serial, *step.pixels, 1280, 720, step.shown_width, uploads.fn()), step.uploads)
        << step.what;
    ASSERT_EQ(uploads.made.size(), before + (step.uploads ? 1 : 0)) << step.what;
    if (step.uploads) {
      EXPECT_EQ(uploads.made.back().width, step.width) << step.what;
    }
  }
}

// A small thing that moves (the live badge's pulsing dot) is sent as its own small part, with
// every pixel outside it as it was; a new size sends the whole picture.
TEST(ShownPicture, AChangeInASmallPartSendsOnlyThatPart) {
  ShownPicture picture;
  Uploads uploads;
  auto frame = two_halves();
  picture.update(1, frame, 1280, 720, 640, uploads.fn());  // half size: 2 × 2 pixels each
  const auto whole = [](const GlTexture::Part& p, int w, int h) {
    return p.x == 0 && p.y == 0 && p.width == w && p.height == h;
  };
  ASSERT_TRUE(whole(uploads.made.back().changed, 640, 360));
  // A white 16 × 16 square at (1000, 40) of the frame: (500, 20) to (508, 28) shown.
  for (size_t y = 40; y < 56; ++y) {
    for (size_t x = 1000; x < 1016; ++x) std::fill_n(&frame[(y * 1280 + x) * 4], 3, uint8_t{255});
  }
  ASSERT_TRUE(picture.update(2, frame, 1280, 720, 640, uploads.fn()));
  const Uploads::One& dot = uploads.made.back();
  EXPECT_EQ(dot.changed.x, 500);
  EXPECT_EQ(dot.changed.y, 20);
  EXPECT_EQ(dot.changed.width, 8);
  EXPECT_EQ(dot.changed.height, 8);
  const auto& before = uploads.made[0].rgba;
  for (int y = 0; y < 360; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 500 && x < 508 && y >= 20 && y < 28;
      if (inside) continue;
      const size_t at = (static_cast<size_t>(y) * 640 + x) * 4;
      ASSERT_TRUE(std::equal(before.begin() + at, before.begin() + at + 4, dot.rgba.begin() + at)) << x << "," << y;
    }
  }
  ASSERT_TRUE(picture.update(2, frame, 1280, 720, 480, uploads.fn()));
  EXPECT_TRUE(whole(uploads.made.back().changed, 480, 270)) << "a new size";
}

TEST(ShownPicture, AFrameOfTheWrongLengthOrNoWidthUploadsNothing) {
  ShownPicture picture;
  Uploads uploads;
  const auto frame = two_halves();
  const std::vector<uint8_t> short_frame(frame.begin(), frame.end() - 4);
  EXPECT_FALSE(picture.update(1, short_frame, 1280, 720, 360, uploads.fn()));
  EXPECT_FALSE(picture.update(1, frame, 1280, 720, 0, uploads.fn())) << "not shown yet";
  EXPECT_TRUE(uploads.made.empty());
  EXPECT_TRUE(picture.update(1, frame, 1280, 720, 360, uploads.fn()));
  picture.reset();
  EXPECT_TRUE(picture.update(1, frame, 1280, 720, 360, uploads.fn())) << "after a reset the picture is sent again";
}

}  // namespace
}  // namespace vesperine::test
