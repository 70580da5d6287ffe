// The band pool: its bands cover the rows exactly once, and the pictures its threads draw
// together are byte for byte those drawn by one thread; so are a stage's layers drawn a few
// rows at a time through all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <span>
#include <vector>

#include "canvas/band_pool.h"
#include "canvas/frame_buffer.h"

namespace vesperine {
namespace {

// Seeded random numbers for the drawing tables below.
struct Random {
  // A fixed seed repeats the same draws on each run with the same standard library, so a failure
  // can be reproduced.
  explicit Random(unsigned seed) : gen(seed) {}
  // Both ends are included here, while real() leaves out its upper end.
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
  void fill(std::span<uint8_t> bytes) {
    for (auto& b : bytes) b = static_cast<uint8_t>(range(0, 255));
  }
  // Each number drawn advances this generator, so adding or reordering calls changes all the
  // values that follow.
  std::mt19937 gen;
};

// Sizes drawn by the band threads (720 rows and more) and one drawn by the caller alone.
struct Size {
  int32_t w, h;
};
constexpr Size kSizes[] = {{1920, 1080}, {1280, 720}, {640, 360}};

TEST(BandPool, BandsCoverEveryRowOnce) {
  BandPool pool;
  // The empty range {0, 0} and the inverted one {10, 4} must visit no row at all; {7, 11} and {5,
  // 725} start away from row 0.
  for (const auto& [begin, end] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 0}, {0, 1}, {0, 3}, {7, 11}, {5, 725}, {0, 1080}, {10, 4}}) {
    // More slots than the largest end, 1080, so that rows visited past the end show up. The
    // counters are atomic because bands may run on several threads at once.
    std::vector<std::atomic<int>> seen(1100);
    std::atomic<int> bands_run{0};
    pool.run(begin, end, [&](int b, int32_t y0, int32_t y1) {
      EXPECT_GE(b, 0);
      EXPECT_LT(b, BandPool::kBands);
      ++bands_run;
      for (int32_t y = y0; y < y1; ++y) ++seen[static_cast<size_t>(y)];
    });
    for (int32_t y = 0; y < 1100; ++y) {
      EXPECT_EQ(seen[static_cast<size_t>(y)], y >= begin && y < end ? 1 : 0)
          << "row " << y << " of " << begin << ".." << end;
    }
    // Not an equality: a short range may use fewer bands.
    EXPECT_LE(bands_run, BandPool::kBands);
  }
}

TEST(BandPool, ThreadsDrawTheBytesOfOneThread) {
  Random rnd(23);
  const auto range = [&](int lo, int hi) { return rnd.range(lo, hi); };
  const auto real = [&](float lo, float hi) { return rnd.real(lo, hi); };
  BandPool pool;
  for (const Size size : kSizes) {
    FrameBuffer alone(size.w, size.h);
    rnd.fill(alone.pixels());
    // Copied after the random fill, so both frames start with the same bytes and pixels left
    // untouched compare equal too.
    FrameBuffer together = alone;
    std::vector<uint8_t> mask(static_cast<size_t>(size.w) * static_cast<size_t>(size.h));
    // About a quarter of the mask is forced to 0; the rest is random.
    for (auto& m : mask) m = static_cast<uint8_t>(range(0, 3) == 0 ? 0 : range(0, 255));
    const float W = static_cast<float>(size.w);
    const float H = static_cast<float>(size.h);
    for (int it = 0; it < 12; ++it) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " draw " << it);
      // Pictures near the frame's size (slow zoom, a fade) and smaller ones (box averaging).
      const int32_t iw = range(0, 2) == 0 ? range(2, 300) : range(size.w, size.w * 2);
      const int32_t ih = range(0, 2) == 0 ? range(2, 300) : range(size.h, size.h * 2);
      std::vector<uint8_t> image(static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4);
      rnd.fill(image);
      // For a 1920 wide frame x runs from -192 to 96 and the width from 960 to 2304, so pictures
      // may hang over an edge or leave part of the frame uncovered.
      const float x = real(-0.1f * W, 0.05f * W);
      const float y = real(-0.1f * H, 0.05f * H);
      const float w = W * real(0.5f, 1.2f);
      const float h = H * real(0.5f, 1.2f);
      const float opacity = range(0, 1) ? 1.0f : real(0.0f, 1.0f);
      const StoreShade shade{static_cast<uint32_t>(range(0, 256)), mask,
                             static_cast<uint32_t>(range(0, 256))};
      const bool limited = range(0, 3) == 0;
      const int32_t y0 = range(0, size.h / 2);
      // May equal y0, which leaves no rows to draw.
      const int32_t y1 = range(y0, size.h);
      // The same draws on both frames; only `together` has the threads.
      for (FrameBuffer* frame : {&alone, &together}) {
        if (limited) frame->limit_rows(y0, y1);
        // A null pool keeps the drawing on the calling thread.
        BandPool* bands = frame == &together ? &pool : nullptr;
        draw_image_scaled_shaded(*frame, image, iw, ih, x, y, w, h, opacity, shade, bands);
        // At most half opaque, so it blends over the scaled picture just drawn and both stay
        // visible in the comparison.
        blit_image_shaded(*frame, image, iw, ih, static_cast<int32_t>(x), static_cast<int32_t>(y),
                          opacity * 0.5f, shade, bands);
        // Lifts the limit before the next round, which may draw without one.
        frame->unlimit_rows();
      }
      // Compares whole frames, including rows outside the limit. A mismatch ends the test, because
      // the frames are not reset and later draws build on these bytes.
      ASSERT_TRUE(std::equal(alone.pixels().begin(), alone.pixels().end(),
                             together.pixels().begin()));
    }
  }
}

TEST(BandPool, StageLayersRowByRowEqualEachLayerWholeInTurn) {
  Random rnd(41);
  const auto range = [&](int lo, int hi) { return rnd.range(lo, hi); };
  const auto real = [&](float lo, float hi) { return rnd.real(lo, hi); };
  BandPool pool;
  for (const Size size : kSizes) {
    const auto frame_bytes = static_cast<size_t>(size.w) * static_cast<size_t>(size.h) * 4;
    std::vector<uint8_t> mask(frame_bytes / 4);
    rnd.fill(mask);
    for (int it = 0; it < 8; ++it) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " stage " << it);
      // One to three layers, stretched (slow zoom) or frame-sized copies, the lowest opaque.
      std::vector<std::vector<uint8_t>> images;
      std::vector<StageLayer> layers;
      const int count = range(1, 3);
      for (int i = 0; i < count; ++i) {
        StageLayer layer;
        layer.stretched = range(0, 1) == 1;
        layer.image_width = layer.stretched ? range(size.w / 2, size.w * 2) : size.w;
        layer.image_height = layer.stretched ? range(size.h / 2, size.h * 2) : size.h;
        images.emplace_back(static_cast<size_t>(layer.image_width) *
                            static_cast<size_t>(layer.image_height) * 4);
        rnd.fill(images.back());
        // The outer vector keeps the pixels alive until the drawing is done. When it grows it
        // moves the inner vectors, whose buffers stay at the same address, so a view taken here
        // remains valid.
        layer.image = images.back();
        if (layer.stretched) {
          // The layer need not cover the frame: at x = -40 and 1.0 times a width of 640 it ends at
          // column 600, and the last 40 columns keep what was there.
          layer.x = real(-40.0f, 2.0f);
          layer.y = real(-40.0f, 2.0f);
          layer.w = static_cast<float>(size.w) * real(1.0f, 1.1f);
          layer.h = static_cast<float>(size.h) * real(1.0f, 1.1f);
        }
        layer.opacity = i == 0 ? 1.0f : real(0.0f, 1.0f);
        // Half of the layers get an empty mask, so shading with and without one is covered.
        layer.shade = StoreShade{static_cast<uint32_t>(range(0, 120)),
                                 range(0, 1) ? std::span<const uint8_t>(mask) : std::span<const uint8_t>(),
                                 static_cast<uint32_t>(range(0, 256))};
        layers.push_back(layer);
      }
      const bool limited = range(0, 2) == 0;
      const int32_t y0 = range(0, size.h / 2);
      const int32_t y1 = range(y0, size.h);
      FrameBuffer whole(size.w, size.h);
      // Random bytes underneath reveal any difference in which pixels the two ways leave alone.
      rnd.fill(whole.pixels());
      FrameBuffer by_rows = whole;
      if (limited) {
        whole.limit_rows(y0, y1);
        by_rows.limit_rows(y0, y1);
      }
      // The reference: each layer is drawn over the full height before the next one starts, on one
      // thread.
      for (const StageLayer& layer : layers) {
        if (layer.stretched) {
          draw_image_scaled_shaded(whole, layer.image, layer.image_width, layer.image_height,
                                   layer.x, layer.y, layer.w, layer.h, layer.opacity, layer.shade);
        } else {
          blit_image_shaded(whole, layer.image, layer.image_width, layer.image_height, 0, 0,
                            layer.opacity, layer.shade);
        }
      }
      // A known fill byte, so that a write outside the drawn rows can be told apart.
      std::vector<uint8_t> copy(frame_bytes, 0x5A);
      draw_stage_layers(by_rows, layers, &pool, copy);
      ASSERT_TRUE(std::equal(whole.pixels().begin(), whole.pixels().end(),
                             by_rows.pixels().begin()));
      // The copy holds the rows drawn, and nothing outside them.
      const size_t stride = static_cast<size_t>(size.w) * 4;
      for (int32_t y = 0; y < size.h; ++y) {
        // With a limit, only rows y0 up to but not including y1 count as drawn; without one, the
        // copy must hold the full frame.
        const bool drawn = !limited || (y >= y0 && y < y1);
        const uint8_t* got = copy.data() + static_cast<size_t>(y) * stride;
        const uint8_t* want = by_rows.row(y);
        ASSERT_TRUE(drawn ? std::equal(got, got + stride, want)
                          : std::all_of(got, got + stride, [](uint8_t b) { return b == 0x5A; }))
            << "row " << y;
      }
    }
  }
}

}  // namespace
}  // namespace vesperine
