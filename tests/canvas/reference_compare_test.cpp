// The optimised primitives against the literal reference, byte for byte, on random frames,
// clips and arguments (including NaN, infinities, halves and coordinates far outside).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "canvas/frame_buffer.h"
#include "reference_raster.h"

namespace vesperine {
namespace {

// Seeded source of test inputs. The same seed replays the same cases, so a failing iteration
// number can be reached again. Every draw moves the generator on, so adding, removing or
// reordering calls changes the cases after it. A copy carries the generator's state with it, which
// BandByBandEqualsWhole uses to repeat its choices.
class Random {
 public:
  explicit Random(uint32_t seed) : gen_(seed) {}
  int32_t range(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(gen_); }
  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen_); }
  bool chance(int percent) { return range(0, 99) < percent; }
  uint8_t byte() { return static_cast<uint8_t>(range(0, 255)); }
  Rgb color() { return Rgb{byte(), byte(), byte()}; }

  // A coordinate: mostly near the frame, sometimes on a half, sometimes extreme.
  float coord(float extent) {
    // One number from 0 to 99 picks the kind of value, so the thresholds are cumulative
    // percentages: 3 NaN, 2 infinite, 3 huge, 17 on a half, and the remaining 75 ordinary.
    const int pick = range(0, 99);
    if (pick < 3) return std::numeric_limits<float>::quiet_NaN();
    if (pick < 5) return range(0, 1) ? std::numeric_limits<float>::infinity()
                                     : -std::numeric_limits<float>::infinity();
    // Reaches past the 32-bit integer range on both sides, so the saturation in the rounding is
    // exercised and not only the infinities.
    if (pick < 8) return real(-3e9f, 3e9f);
    // Exact halves are rounding ties, where half away from zero differs from half up: -2.5 must
    // become -3, not -2.
    if (pick < 25) return static_cast<float>(range(-10, static_cast<int32_t>(extent) + 10)) + 0.5f;
    return real(-extent * 0.3f, extent * 1.2f);
  }
  // A width or height. Unlike coord() it gives no negative infinity, but 5 in 100 lie between -20
  // and 1.5, which covers inverted and empty rectangles and sizes around the one-pixel minimum of
  // scaled pictures.
  float length(float extent) {
    const int pick = range(0, 99);
    if (pick < 3) return std::numeric_limits<float>::quiet_NaN();
    if (pick < 5) return std::numeric_limits<float>::infinity();
    if (pick < 10) return real(-20, 1.5f);
    return real(0, extent * 1.5f);
  }
  // An opacity, with extra cases where the conversion to a weight out of 256 can go wrong: NaN,
  // below 0, exactly 1 and above 1.
  float alpha() {
    const int pick = range(0, 99);
    if (pick < 5) return std::numeric_limits<float>::quiet_NaN();
    if (pick < 10) return real(-1, 0);
    if (pick < 30) return 1.0f;
    if (pick < 35) return real(1, 3);
    // Multiples of 1/256 fall exactly on a step of the truncated weight: 128/256 must give 128,
    // and an error just below it would give 127.
    if (pick < 40) return range(0, 256) / 256.0f;
    return real(0, 1);
  }
  std::vector<uint8_t> bytes(size_t n) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = byte();
    return out;
  }

 private:
  std::mt19937 gen_;
};

// A random frame of random content with a random (possibly inverted) clip; two equal copies.
std::pair<FrameBuffer, FrameBuffer> random_frames(Random& rnd) {
  // Zero widths and heights are included, so the primitives also run on frames without a single
  // pixel.
  FrameBuffer f(rnd.range(0, 48), rnd.range(0, 40));
  // The alpha bytes are random as well, so a primitive that writes alpha where the reference
  // leaves it alone is noticed.
  for (auto& b : f.pixels()) b = rnd.byte();
  if (rnd.chance(60)) {
    const float w = static_cast<float>(f.width());
    const float h = static_cast<float>(f.height());
    // The clip is set before the frame is duplicated. The order in which these four arguments are
    // evaluated is unspecified, but both frames still get the same clip.
    set_clip(f, rnd.coord(w), rnd.coord(h), rnd.coord(w), rnd.coord(h));
  }
  return {f, f};
}

// Stops at the first differing byte and turns its index into a position: with width 10, byte 94 is
// byte 2 of pixel 23, which is (3, 2). A fatal failure leaves only this function, so callers must
// check HasFatalFailure() themselves to end their loop.
void expect_same(const FrameBuffer& fast, const FrameBuffer& slow, int iteration) {
  // Must come before the loop, which indexes both buffers by the size of the first.
  ASSERT_EQ(fast.pixels().size(), slow.pixels().size());
  for (size_t i = 0; i < fast.pixels().size(); ++i) {
    if (fast.pixels()[i] != slow.pixels()[i]) {
      const size_t px = i / 4;
      FAIL() << "iteration " << iteration << ": byte " << i % 4 << " of pixel ("
             << px % static_cast<size_t>(fast.width()) << ", " << px / static_cast<size_t>(fast.width())
             << ") is " << int(fast.pixels()[i]) << ", reference " << int(slow.pixels()[i]);
    }
  }
}

constexpr int kIterations = 3000;

// Each iteration draws the same arguments into two equal frames, once with the optimised call and
// once with the reference, and compares the whole frame. Bytes outside the rectangle are therefore
// checked too.
TEST(RasterReference, FillRect) {
  Random rnd(1);
  for (int it = 0; it < kIterations; ++it) {
    auto [fast, slow] = random_frames(rnd);
    const float W = static_cast<float>(fast.width()), H = static_cast<float>(fast.height());
    const Rgb c = rnd.color();
    const float x = rnd.coord(W), y = rnd.coord(H), w = rnd.length(W), h = rnd.length(H), a = rnd.alpha();
    fill_rect(fast, c, x, y, w, h, a);
    reference::fill_rect(slow, c, x, y, w, h, a);
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

TEST(RasterReference, FillRoundedRect) {
  Random rnd(2);
  for (int it = 0; it < kIterations; ++it) {
    auto [fast, slow] = random_frames(rnd);
    const float W = static_cast<float>(fast.width()), H = static_cast<float>(fast.height());
    const Rgb c = rnd.color();
    const float x = rnd.coord(W), y = rnd.coord(H), w = rnd.length(W), h = rnd.length(H), a = rnd.alpha();
    // The ordinary range covers radii below 1, which the reference draws as a plain rectangle, and
    // radii larger than half of a small rectangle, which it has to cut down. The other tenth
    // brings NaN, infinite and huge radii.
    const float radius = rnd.chance(10) ? rnd.coord(W) : rnd.real(-2, 30);
    fill_rounded_rect(fast, c, x, y, w, h, radius, a);
    reference::fill_rounded_rect(slow, c, x, y, w, h, radius, a);
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

TEST(RasterReference, BlitImage) {
  Random rnd(3);
  for (int it = 0; it < kIterations; ++it) {
    auto [fast, slow] = random_frames(rnd);
    const int32_t iw = rnd.range(-2, 40), ih = rnd.range(-2, 40);
    // A size that is not positive needs no bytes. Without this test a negative side cast to size_t
    // would ask for an enormous list.
    const size_t need = iw > 0 && ih > 0 ? static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4 : 0;
    // Now and then a byte list one byte short of its stated size.
    const std::vector<uint8_t> image = rnd.bytes(rnd.chance(5) && need > 0 ? need - 1 : need);
    // Mostly near the frame, including fully outside it. The rare extremes make x + iw leave the
    // 32-bit range, for example 2147483647 + 40, so the far edge has to be computed more widely.
    const int32_t x = rnd.chance(5) ? rnd.range(-2147483647, 2147483647) : rnd.range(-45, 50);
    // Within 3 of the largest 32-bit value, so that y + ih passes it for all but the smallest
    // pictures.
    const int32_t y = rnd.chance(5) ? 2147483647 - rnd.range(0, 3) : rnd.range(-45, 45);
    const float a = rnd.alpha();
    const ImageAlpha mode = rnd.chance(50) ? ImageAlpha::Use : ImageAlpha::Ignore;
    blit_image(fast, image, iw, ih, x, y, a, mode);
    reference::blit_image(slow, image, iw, ih, x, y, a, mode);
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

TEST(RasterReference, DrawImageScaled) {
  Random rnd(4);
  for (int it = 0; it < kIterations; ++it) {
    auto [fast, slow] = random_frames(rnd);
    const float W = static_cast<float>(fast.width()), H = static_cast<float>(fast.height());
    // Sides of 0 and 1 are drawn as well: the reference refuses pictures under two pixels in
    // either direction, and the optimised code must leave the frame alone too.
    const int32_t iw = rnd.range(0, 120), ih = rnd.range(0, 100);
    const size_t need = static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4;
    const std::vector<uint8_t> image = rnd.bytes(rnd.chance(5) && need > 0 ? need - 1 : need);
    float x = rnd.coord(W), y = rnd.coord(H);
    float w = rnd.length(W), h = rnd.length(H);
    if (rnd.chance(40)) {
      // Strong reductions, to reach the box path in both directions.
      w = static_cast<float>(iw) / rnd.real(1.5f, 6.0f);
      // Each direction gets its own ratio. As the reference needs at least 1.6 in both for its
      // box, pairs such as 1.5 and 4 land on the bilinear side of that rule, while ratios above 4
      // reach the cap on the box size.
      h = static_cast<float>(ih) / rnd.real(1.5f, 6.0f);
    }
    const float a = rnd.alpha();
    draw_image_scaled(fast, image, iw, ih, x, y, w, h, a);
    reference::draw_image_scaled(slow, image, iw, ih, x, y, w, h, a);
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

// Weighing across with 7 bits and rounding downwards moves no channel of a bilinear picture by
// more than one level from the exact four-pixel sum, at any scale, offset or opacity.
TEST(RasterReference, ScaledPicturesStayWithinOneLevelOfTheExactSum) {
  Random rnd(10);
  // Counts the bytes on which the two sums disagree.
  int moved = 0;
  for (int it = 0; it < 1000; ++it) {
    auto [separable, exact] = random_frames(rnd);
    const float W = static_cast<float>(separable.width()), H = static_cast<float>(separable.height());
    const int32_t iw = rnd.range(2, 120), ih = rnd.range(2, 100);
    const std::vector<uint8_t> image = rnd.bytes(static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4);
    const float x = rnd.real(-W * 0.2f, W * 0.5f), y = rnd.real(-H * 0.2f, H * 0.5f);
    // The added 2 keeps the upper bound above 1 even when the frame has no width or height, as the
    // distribution needs its bounds in order.
    const float w = rnd.real(1.0f, W * 1.5f + 2.0f), h = rnd.real(1.0f, H * 1.5f + 2.0f);
    const float a = rnd.chance(50) ? 1.0f : rnd.alpha();
    // Both draws are reference draws that differ only in the kind of sum. The optimised code takes
    // no part here; the other tests tie it to the reference.
    reference::draw_image_scaled(separable, image, iw, ih, x, y, w, h, a);
    reference::draw_image_scaled(exact, image, iw, ih, x, y, w, h, a, reference::BilinearSum::Exact);
    for (size_t i = 0; i < exact.pixels().size(); ++i) {
      // Subtracted as int, so that a darker result gives a negative difference and does not wrap.
      const int d = int(separable.pixels()[i]) - int(exact.pixels()[i]);
      ASSERT_LE(std::abs(d), 1) << "iteration " << it << ", byte " << i;
      moved += d != 0;
    }
  }
  EXPECT_GT(moved, 0);  // the bound was reached, not just trivially met
}

// Pictures stored shaded in one pass (scaled or copied) against the literal steps: the picture
// over opaque pixels, then black at the dim weight and the mask darkening on every pixel it
// covered.
TEST(RasterReference, PicturesStoredShaded) {
  Random rnd(9);
  for (int it = 0; it < kIterations; ++it) {
    auto [fast, slow] = random_frames(rnd);
    // Alpha is made 255 in both frames, as the comparison is defined for opaque pixels only.
    for (size_t i = 3; i < fast.pixels().size(); i += 4) fast.pixels()[i] = slow.pixels()[i] = 255;
    const float W = static_cast<float>(fast.width()), H = static_cast<float>(fast.height());
    const bool scaled = rnd.chance(60);
    const int32_t iw = rnd.range(2, 120), ih = rnd.range(2, 100);
    const std::vector<uint8_t> image = rnd.bytes(static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4);
    // The vignette's shape: zero in long runs, rising towards the edges.
    std::vector<uint8_t> mask = rnd.bytes(fast.pixels().size() / 4);
    for (auto& m : mask) m = rnd.chance(50) ? 0 : m;
    if (rnd.chance(10) && !mask.empty()) mask.pop_back();  // not the frame's size: no darkening
    // Half of the positions start just left of the frame, and half of the widths below are 1 to
    // 1.1 times its width, so pictures filling most of the frame are common.
    const float x = rnd.chance(50) ? rnd.real(-W * 0.1f, 0.0f) : rnd.coord(W);
    const float y = rnd.chance(50) ? rnd.real(-H * 0.1f, 0.0f) : rnd.coord(H);
    const float w = rnd.chance(50) ? W * rnd.real(1.0f, 1.1f) : rnd.length(W);
    const float h = rnd.chance(50) ? H * rnd.real(1.0f, 1.1f) : rnd.length(H);
    const float a = rnd.alpha();
    // Weights run up to 256 inclusive: 0 leaves the picture undimmed and 256 turns it black.
    const uint32_t dim = rnd.chance(40) ? 0 : static_cast<uint32_t>(rnd.range(1, 256));
    const uint32_t k = rnd.chance(20) ? 0 : static_cast<uint32_t>(rnd.range(1, 256));
    // One reference draw with this iteration's geometry. It serves both to find the covered pixels
    // and to draw the real picture, so the two cannot disagree about the area.
    const auto draw = [&](FrameBuffer& f, std::span<const uint8_t> picture, float opacity) {
      if (scaled) {
        reference::draw_image_scaled(f, picture, iw, ih, x, y, w, h, opacity);
      } else {
        reference::blit_image(f, picture, iw, ih, round_coord(x), round_coord(y), opacity,
                              ImageAlpha::Ignore);
      }
    };

    if (scaled) {
      draw_image_scaled_shaded(fast, image, iw, ih, x, y, w, h, a, StoreShade{dim, mask, k});
    } else {
      blit_image_shaded(fast, image, iw, ih, round_coord(x), round_coord(y), a,
                        StoreShade{dim, mask, k});
    }

    // Which pixels the picture covers: a white picture drawn opaque over a frame of zeros.
    FrameBuffer covered(slow.width(), slow.height());
    // The covering frame needs the clip of the real one, or pixels the picture never reached would
    // be shaded.
    set_clip(covered, static_cast<float>(slow.clip().x0), static_cast<float>(slow.clip().y0),
             static_cast<float>(slow.clip().x1), static_cast<float>(slow.clip().y1));
    const std::vector<uint8_t> white(image.size(), 255);
    // At weight 0 the picture draws nothing, so no pixel may count as covered and be darkened.
    if (alpha_weight(a) > 0) draw(covered, white, 1.0f);
    draw(slow, image, a);
    for (size_t i = 0; i < slow.pixels().size() / 4; ++i) {
      if (covered.pixels()[4 * i] == 0) continue;
      // The factor out of 256 that the mask leaves: a mask value of 200 with k = 128 gives 256 -
      // 100 = 156. The size test comes first because a mask of another size must not be indexed;
      // it then means no darkening.
      const uint32_t f = k > 0 && mask.size() * 4 == slow.pixels().size()
                             ? 256 - ((mask[i] * k) >> 8)
                             : 256;
      for (size_t c = 0; c < 3; ++c) {
        uint8_t& v = slow.pixels()[4 * i + c];
        // Two steps, each rounded down by itself: 200 with dim 64 becomes 38400 >> 8 = 150, and
        // with factor 156 it becomes 23400 >> 8 = 91. Merging them into one product could change
        // the last level.
        v = static_cast<uint8_t>((((v * (256 - dim)) >> 8) * f) >> 8);
      }
    }
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

TEST(RasterReference, BlendGlyphMask) {
  Random rnd(5);
  for (int it = 0; it < kIterations; ++it) {
    auto [fast, slow] = random_frames(rnd);
    const int32_t mw = rnd.range(-2, 60), mh = rnd.range(-2, 40);
    const size_t need = mw > 0 && mh > 0 ? static_cast<size_t>(mw) * static_cast<size_t>(mh) : 0;
    std::vector<uint8_t> mask = rnd.bytes(rnd.chance(5) && need > 0 ? need - 1 : need);
    // Real masks are mostly empty or full, often with long empty runs.
    const int empty_percent = rnd.chance(30) ? 97 : 40;
    for (auto& m : mask) {
      const int pick = rnd.range(0, 99);
      // With 97, picks 0 to 96 empty the pixel, 97 fills it, and 98 and 99 keep the random byte.
      // With 40, more than half of the pixels keep partial coverage.
      if (pick < empty_percent) m = 0;
      else if (pick < empty_percent + 1) m = 255;
    }
    const int32_t x = rnd.chance(5) ? rnd.range(-2147483647, 2147483647) : rnd.range(-60, 50);
    const int32_t y = rnd.range(-40, 45);
    const Rgb c = rnd.color();
    const float a = rnd.alpha();
    blend_glyph_mask(fast, x, y, mw, mh, mask, c, a);
    reference::blend_glyph_mask(slow, x, y, mw, mh, mask, c, a);
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

// Runs over a one-row mask blend exactly what the whole row does when the mask is empty
// outside them.
TEST(RasterReference, CoverageRunsMatchTheWholeRow) {
  Random rnd(12);
  for (int it = 0; it < kIterations; ++it) {
    auto [fast, slow] = random_frames(rnd);
    const int32_t width = rnd.range(0, 70);
    std::vector<uint8_t> mask(static_cast<size_t>(width), 0);
    std::vector<CoverageRun> runs;
    // The runs come out in ascending order and never touch. After a run, at is moved to its end
    // and this step adds at least 1: a run from 3 to 10 followed by a step of 4 starts the next at
    // 14.
    for (int32_t at = rnd.range(0, 9); at < width; at += rnd.range(1, 12)) {
      // The last run is cut at the row's end: at 15 with length 12 in a row of 20, it ends at 20.
      const int32_t end = std::min(width, at + rnd.range(1, 20));
      for (int32_t x = at; x < end; ++x) mask[static_cast<size_t>(x)] = rnd.byte();
      runs.push_back(CoverageRun{at, end});
      at = end;
    }
    const int32_t x = rnd.chance(5) ? rnd.range(-2147483647, 2147483647) : rnd.range(-60, 50);
    const int32_t y = rnd.range(-3, 42);
    const Rgb c = rnd.color();
    const float a = rnd.alpha();
    blend_coverage_runs(fast, x, y, mask, runs, c, a);
    // The reference knows nothing of runs; it reads the row as a mask of height 1.
    reference::blend_glyph_mask(slow, x, y, width, 1, mask, c, a);
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

// Scratch kept between calls must not leak from one draw into the next.
TEST(RasterReference, ScaledDrawsInSequenceOnOneFrame) {
  Random rnd(6);
  // The frames live across all iterations, unlike in the tests above. Since the loop ends at the
  // first difference, a failure belongs to the draw just made.
  FrameBuffer fast(64, 48);
  FrameBuffer slow(64, 48);
  for (int it = 0; it < 300; ++it) {
    const int32_t iw = rnd.range(2, 200), ih = rnd.range(2, 120);
    const std::vector<uint8_t> image = rnd.bytes(static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4);
    const float x = rnd.real(-30, 60), y = rnd.real(-30, 40);
    const float w = rnd.real(1, 90), h = rnd.real(1, 70);
    const float a = rnd.alpha();
    draw_image_scaled(fast, image, iw, ih, x, y, w, h, a);
    reference::draw_image_scaled(slow, image, iw, ih, x, y, w, h, a);
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

// The column tables are kept while the geometry stays the same: the same geometry again, with
// another picture or another clip, and geometries that differ in one value only.
TEST(RasterReference, ScaledDrawsRepeatingTheirGeometry) {
  Random rnd(7);
  FrameBuffer fast(64, 48);
  FrameBuffer slow(64, 48);
  int32_t iw = 80, ih = 60;
  float x = 3.5f, y = -2.0f, w = 70.0f, h = 50.0f;
  for (int it = 0; it < 400; ++it) {
    // One input changes at a time, and two of the six picks change none, so consecutive draws
    // often share their geometry.
    switch (rnd.range(0, 5)) {
      case 0: iw = rnd.range(2, 200); break;
      // A shift of less than a pixel can leave the rounded left edge where it was and still move
      // every sample position.
      case 1: x += rnd.real(-0.7f, 0.7f); break;
      case 2: w = rnd.chance(30) ? static_cast<float>(iw) / rnd.real(1.6f, 5.0f) : rnd.real(1, 90); break;
      case 3: set_clip(fast, rnd.real(-5, 70), rnd.real(-5, 50), rnd.real(-5, 70), rnd.real(-5, 50)); break;
      default: break;  // the same geometry, a new picture
    }
    // The picture's height affects only the mapping of rows, so the column geometry can stay equal
    // while the rows change.
    if (rnd.chance(20)) ih = rnd.range(2, 120);
    // Takes over the clip that the fast frame ended up with, instead of drawing new random values,
    // so both frames stay limited alike.
    set_clip(slow, static_cast<float>(fast.clip().x0), static_cast<float>(fast.clip().y0),
             static_cast<float>(fast.clip().x1), static_cast<float>(fast.clip().y1));
    const std::vector<uint8_t> image = rnd.bytes(static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4);
    const float a = rnd.chance(50) ? 1.0f : rnd.alpha();
    draw_image_scaled(fast, image, iw, ih, x, y, w, h, a);
    reference::draw_image_scaled(slow, image, iw, ih, x, y, w, h, a);
    expect_same(fast, slow, it);
    if (HasFatalFailure()) return;
  }
}

// A frame limited to some rows draws those rows exactly as a whole draw does and nothing else:
// every primitive, drawn band by band, gives the bytes of one whole draw.
TEST(RowLimit, BandByBandEqualsWhole) {
  Random rnd(8);
  for (int it = 0; it < 400; ++it) {
    FrameBuffer whole(rnd.range(1, 48), rnd.range(1, 40));
    for (auto& b : whole.pixels()) b = rnd.byte();
    const float W = static_cast<float>(whole.width()), H = static_cast<float>(whole.height());
    if (rnd.chance(50)) set_clip(whole, rnd.coord(W), rnd.coord(H), rnd.coord(W), rnd.coord(H));
    // Copied before anything is drawn, so both frames start from the same bytes and clip.
    FrameBuffer banded = whole;
    const int32_t iw = rnd.range(2, 90), ih = rnd.range(2, 70);
    const std::vector<uint8_t> image = rnd.bytes(static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4);
    const std::vector<uint8_t> mask = rnd.bytes(static_cast<size_t>(iw) * static_cast<size_t>(ih));
    const float x = rnd.coord(W), y = rnd.coord(H), w = rnd.length(W), h = rnd.length(H);
    const float a = rnd.alpha();
    const Rgb c = rnd.color();
    // Chosen outside draw(), so every band uses the same primitive.
    const int op = rnd.range(0, 5);
    // Takes further random numbers for the corner radius and the reduced width. The generator
    // therefore has to be in the same state before each call.
    const auto draw = [&](FrameBuffer& f) {
      switch (op) {
        case 0: fill_rect(f, c, x, y, w, h, a); break;
        case 1: fill_rounded_rect(f, c, x, y, w, h, rnd.real(0, 12), a); break;
        case 2: blit_image(f, image, iw, ih, round_coord(x), round_coord(y), a, ImageAlpha::Use); break;
        case 3: draw_image_scaled(f, image, iw, ih, x, y, rnd.chance(30) ? iw / 3.0f : w, h, a); break;
        case 4: blend_glyph_mask(f, round_coord(x), round_coord(y), iw, ih, mask, c, a); break;
        default: f.clear_opaque_black(); break;
      }
    };
    // The same random choices inside draw() for both frames.
    Random saved = rnd;
    draw(whole);
    const int32_t rows = rnd.range(1, 9);
    // The bands must not overlap, or translucent pixels would be blended twice. With height 10 and
    // 4 rows they are 0-4, 4-8 and 8-12; the last one reaches past the bottom, which limit_rows()
    // has to accept.
    for (int32_t y0 = 0; y0 < banded.height(); y0 += rows) {
      // Without this, each band would draw its own radius or width and the bands would not fit
      // together.
      rnd = saved;
      banded.limit_rows(y0, y0 + rows);
      draw(banded);
    }
    banded.unlimit_rows();
    expect_same(banded, whole, it);
    if (HasFatalFailure()) return;
  }
}

// Uses two traces: a nonzero colour shows a fill that got through, and alpha 255 shows where the
// clear went, since filling does not write alpha.
TEST(RowLimit, RowsOutsideAreLeftAlone) {
  FrameBuffer frame(8, 6);
  frame.limit_rows(2, 4);
  fill_rect(frame, Rgb{9, 9, 9}, -10.0f, -10.0f, 100.0f, 100.0f, 1.0f);
  // Also limited to rows 2 and 3. It wipes the 9s there, so colour must be 0 in every row at the
  // end, while alpha becomes 255 in these two only.
  frame.clear_opaque_black();
  frame.limit_rows(5, 3);  // inverted: nothing at all
  fill_rect(frame, Rgb{7, 7, 7}, 0.0f, 0.0f, 8.0f, 6.0f, 1.0f);
  frame.unlimit_rows();
  for (int32_t y = 0; y < 6; ++y) {
    const uint8_t expected_alpha = y >= 2 && y < 4 ? 255 : 0;
    for (int32_t x = 0; x < 8; ++x) {
      const uint8_t* p = frame.row(y) + x * 4;
      EXPECT_EQ(p[0], 0) << x << "," << y;
      EXPECT_EQ(p[3], expected_alpha) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace vesperine
