/*
 * Checks conversions between numbers and from numbers to text and back. Casts must give a defined
 * result for every input tried, including NaN and values out of range, and parsing must take the
 * whole text or refuse it. Formatting is tested through parsing: the shortest text has to read
 * back to the same bits.
 */
#include "util/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <random>

namespace vesperine {
namespace {

TEST(SaturateCast, ClampsNaNAndInfinities) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    int32_t out;
  } cases[] = {
      {std::nan(""), 0}, {inf, INT32_MAX}, {-inf, INT32_MIN}, {1e300, INT32_MAX},
      {-1e300, INT32_MIN}, {2147483647.9, INT32_MAX}, {-2.7, -2}, {2.7, 2}, {0.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(saturate_cast<int32_t>(c.in), c.out);
  }
  EXPECT_EQ(saturate_cast<int64_t>(1e19), INT64_MAX);
  EXPECT_EQ(saturate_cast<uint8_t>(-5.0), 0);
  EXPECT_EQ(saturate_cast<uint8_t>(300.0), 255);
  EXPECT_EQ(saturate_floor<int>(-2.5), -3);
  // Halves round up here; rounding to even would give 2.
  EXPECT_EQ(saturate_round<int>(2.5), 3);
}

TEST(NumberText, ParsesWholeTextOnlyInAnyLocale) {
  EXPECT_EQ(parse_double("1.5"), 1.5);
  EXPECT_EQ(parse_double("-0.25"), -0.25);
  EXPECT_FALSE(parse_double("1,5"));
  EXPECT_FALSE(parse_double(" 1"));
  EXPECT_FALSE(parse_double("1 "));
  EXPECT_FALSE(parse_double(""));
  EXPECT_FALSE(parse_double("+1"));
  EXPECT_EQ(parse_int64("-42"), -42);
  EXPECT_FALSE(parse_int64("4000.0"));
  // Too large for 64 bits: parsing refuses it, whereas saturate_cast clamps.
  EXPECT_FALSE(parse_int64("99999999999999999999"));
  EXPECT_FALSE(parse_uint64("-1"));
}

TEST(NumberText, ShortestFormsReadBackBitIdentical) {
  EXPECT_EQ(format_double(0.1), "0.1");
  EXPECT_EQ(format_float(0.1f), "0.1");
  EXPECT_EQ(format_double(3.0), "3");
  EXPECT_EQ(format_fixed(2.345, 1), "2.3");
  // The fixed seed gives the same values in every run.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    const auto back = parse_double(format_double(d));
    ASSERT_TRUE(back);
    // Comparing bytes also tells -0.0 from 0.0, which == does not.
    ASSERT_EQ(std::memcmp(&*back, &d, sizeof d), 0) << format_double(d);
    const uint32_t fbits = static_cast<uint32_t>(bits >> 7);
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    if (!std::isfinite(f)) continue;
    const auto fback = parse_float(format_float(f));
    ASSERT_TRUE(fback);
    ASSERT_EQ(std::memcmp(&*fback, &f, sizeof f), 0) << format_float(f);
  }
}

}  // namespace
}  // namespace vesperine
