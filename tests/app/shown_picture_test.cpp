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

SharedFrame share(std::vector<uint8_t> pixels) { return std::make_shared<const FrameBytes>(std::move(pixels)); }

// 1280 × 720: left half red, right half blue, opaque.
SharedFrame two_halves(uint8_t red = 220) {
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
  return share(std::move(frame));
}

TEST(ShownPicture, IsUploadedAtTheShownSizeAndKeepsThePicture) {
  ShownPicture picture;
  Uploads uploads;
  const auto frame = two_halves();
  EXPECT_TRUE(picture.update(1, frame, {}, 1280, 720, 360, uploads.fn()));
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
  const auto same_again = two_halves();
  const auto brighter = two_halves(250);
  picture.update(1, frame, {}, 1280, 720, 360, uploads.fn());
  struct Step {
    const char* what;
    uint64_t serial;
    const SharedFrame* pixels;
    int shown_width;
    bool uploads;
    int width;  // of the upload, when there is one
  };
  const Step steps[] = {
      {"same frame again", 1, &frame, 360, false, 0},
      {"a new frame with the same picture", 2, &same_again, 360, false, 0},
      {"a new frame with another picture", 3, &brighter, 360, true, 360},
      {"the same frame shown wider", 3, &brighter, 480, true, 480},
      {"shown wider than the frame: the frame itself", 3, &brighter, 2000, true, 1280},
      {"back to the monitor size", 3, &brighter, 480, true, 480},
  };
  for (const Step& step : steps) {
    const size_t before = uploads.made.size();
    EXPECT_EQ(picture.update(step.serial, *step.pixels, {}, 1280, 720, step.shown_width, uploads.fn()), step.uploads)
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
  const auto frame = two_halves();
  picture.update(1, frame, {}, 1280, 720, 640, uploads.fn());  // half size: 2 × 2 pixels each
  const auto whole = [](const GlTexture::Part& p, int w, int h) {
    return p.x == 0 && p.y == 0 && p.width == w && p.height == h;
  };
  ASSERT_TRUE(whole(uploads.made.back().changed, 640, 360));
  // A white 16 × 16 square at (1000, 40) of the frame: (500, 20) to (508, 28) shown.
  std::vector<uint8_t> pixels = *frame;
  for (size_t y = 40; y < 56; ++y) {
    for (size_t x = 1000; x < 1016; ++x) std::fill_n(&pixels[(y * 1280 + x) * 4], 3, uint8_t{255});
  }
  const auto dotted = share(std::move(pixels));
  ASSERT_TRUE(picture.update(2, dotted, {}, 1280, 720, 640, uploads.fn()));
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
  ASSERT_TRUE(picture.update(2, dotted, {}, 1280, 720, 480, uploads.fn()));
  EXPECT_TRUE(whole(uploads.made.back().changed, 480, 270)) << "a new size";
}

// Changes of many shapes and places, at every kind of shown size from the frame's own down to
// a sliver, each frame the plain pattern with one change drawn over it: what is shown after
// each is exactly what shrinking the whole new frame gives, and every pixel outside the part
// sent is as it was. With the renderer's word on which rows each frame drew over the pattern,
// the rows the last change left must come back as well as those of the new one.
TEST(ShownPicture, RemakingOnlyTheChangedRowsGivesWhatAWholeRemakeGives) {
  std::vector<uint8_t> pattern(1280u * 720u * 4u);
  for (size_t y = 0; y < 720; ++y) {
    for (size_t x = 0; x < 1280; ++x) {
      uint8_t* p = &pattern[(y * 1280 + x) * 4];
      p[0] = static_cast<uint8_t>(x * 3 + y);
      p[1] = static_cast<uint8_t>(x ^ y);
      p[2] = static_cast<uint8_t>(y * 5 + x * 2);
      p[3] = 255;
    }
  }
  struct Change {
    size_t x, y, w, h;
  };
  const Change changes[] = {{1000, 40, 16, 16}, {0, 0, 1280, 1}, {5, 719, 3, 1},   {600, 300, 1, 1},
                            {0, 0, 4, 720},     {100, 650, 300, 70}, {0, 357, 1280, 7}, {640, 1, 2, 2}};
  constexpr uint64_t kPlate = 9;
  for (const bool told : {false, true}) {
    for (const int shown_width : {1280, 1279, 1000, 641, 360, 201, 97}) {
      SCOPED_TRACE(testing::Message() << "shown " << shown_width << (told ? ", rows told" : ""));
      ShownPicture picture;
      Uploads uploads;
      ASSERT_TRUE(picture.update(1, share(pattern), told ? PlateRows{kPlate, 0, 0} : PlateRows{}, 1280, 720,
                                 shown_width, uploads.fn()));
      std::vector<uint8_t> shown = uploads.made.back().rgba;
      const int w = uploads.made.back().width, h = uploads.made.back().height;
      uint64_t serial = 2;
      for (const Change& c : changes) {
        std::vector<uint8_t> next = pattern;
        for (size_t y = c.y; y < c.y + c.h; ++y) {
          for (size_t x = c.x; x < c.x + c.w; ++x) {
            for (size_t k = 0; k < 3; ++k) next[(y * 1280 + x) * 4 + k] = static_cast<uint8_t>(x * 11 + y * 7 + k * 40 + serial);
          }
        }
        const SharedFrame frame = share(std::move(next));
        const PlateRows known = told ? PlateRows{kPlate, static_cast<int32_t>(c.y), static_cast<int32_t>(c.y + c.h)}
                                     : PlateRows{};
        if (picture.update(serial++, frame, known, 1280, 720, shown_width, uploads.fn())) {
          const Uploads::One& made = uploads.made.back();
          const GlTexture::Part& part = made.changed;
          for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
              if (x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height) continue;
              const size_t at = (static_cast<size_t>(y) * w + x) * 4;
              ASSERT_TRUE(std::equal(shown.begin() + at, shown.begin() + at + 4, made.rgba.begin() + at))
                  << "outside the part sent at " << x << "," << y;
            }
          }
          shown = made.rgba;
        }
        ShownPicture whole;
        Uploads remade;
        ASSERT_TRUE(whole.update(1, frame, {}, 1280, 720, shown_width, remade.fn()));
        ASSERT_TRUE(remade.made.back().rgba == shown) << "change at " << c.x << "," << c.y;
      }
    }
  }
}

TEST(ShownPicture, AFrameOfTheWrongLengthOrNoWidthUploadsNothing) {
  ShownPicture picture;
  Uploads uploads;
  const auto frame = two_halves();
  const auto short_frame = share(std::vector<uint8_t>(frame->begin(), frame->end() - 4));
  EXPECT_FALSE(picture.update(1, short_frame, {}, 1280, 720, 360, uploads.fn()));
  EXPECT_FALSE(picture.update(1, frame, {}, 1280, 720, 0, uploads.fn())) << "not shown yet";
  EXPECT_FALSE(picture.update(1, nullptr, {}, 1280, 720, 360, uploads.fn()));
  EXPECT_TRUE(uploads.made.empty());
  EXPECT_TRUE(picture.update(1, frame, {}, 1280, 720, 360, uploads.fn()));
  picture.reset();
  EXPECT_TRUE(picture.update(1, frame, {}, 1280, 720, 360, uploads.fn())) << "after a reset the picture is sent again";
}

}  // namespace
}  // namespace vesperine::test
