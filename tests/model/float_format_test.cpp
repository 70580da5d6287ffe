/*
 * Checks the text form of floating-point numbers in JSON, by writing values with
 * append_json_double and append_json_float and reading them back with JsonReader. The two widths
 * are tested apart because each has its own shortest digits, its own switch to exponent form and
 * its own overflow limit. Tables fix the exact text and the limits, and a seeded random run covers
 * the round trip.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "model/json_reader.h"
#include "model/json_writer.h"

namespace vesperine {
namespace {

std::string f64_text(double v) {
  std::string out;
  append_json_double(out, v);
  return out;
}

std::string f32_text(float v) {
  std::string out;
  append_json_float(out, v);
  return out;
}

// Plain form covers doubles from 1e-5 to 1e15 and floats from 1e-6 to 1e12 here; one power of ten
// further out, the exponent form takes over. Whole numbers in plain form keep a .0, negative zero
// keeps its sign, and NaN and infinity become null.
TEST(FloatFormat, ShortestFormsPerWidth) {
  const std::vector<std::pair<double, std::string>> doubles = {
      {1.0, "1.0"},
      {-10.0, "-10.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.25, "0.25"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e-5, "0.00001"},
      {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"},
      {-2.5e-7, "-2.5e-7"},
      {1e300, "1e300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nan(""), "null"},
  };
  for (const auto& [value, text] : doubles) {
    EXPECT_EQ(f64_text(value), text);
  }
  // Widening to double first would spoil these: 0.1f would come out as 0.10000000149011612.
  const std::vector<std::pair<float, std::string>> floats = {
      {0.36f, "0.36"},
      {1.0f, "1.0"},
      {90.0f, "90.0"},
      {0.1f, "0.1"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& [value, text] : floats) {
    EXPECT_EQ(f32_text(value), text);
  }
}

// Every finite value of either width reads back bit for bit from its written form.
TEST(FloatFormat, RandomValuesReadBackBitIdentical) {
  std::mt19937_64 random(20240607);
  for (int i = 0; i < 200000; ++i) {
    // Random bits rather than random numbers, so subnormals and extreme exponents turn up as well.
    // Patterns for NaN and infinity are skipped, since they are written as null.
    const uint64_t bits64 = random();
    const double d = std::bit_cast<double>(bits64);
    if (std::isfinite(d)) {
      const std::string text = f64_text(d);
      JsonReader reader(text);
      // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
      ASSERT_EQ(std::bit_cast<uint64_t>(reader.read_f64()), bits64) << text;
      ASSERT_TRUE(text.find_first_of(".e") != std::string::npos) << text;
    }
    const auto bits32 = static_cast<uint32_t>(bits64 >> 17);
    const float f = std::bit_cast<float>(bits32);
    if (std::isfinite(f)) {
      const std::string text = f32_text(f);
      JsonReader reader(text);
      ASSERT_EQ(std::bit_cast<uint32_t>(reader.read_f32()), bits32) << text;
    }
  }
}

// The pair ending in 366 and 367 straddles the midpoint between the largest float and 2^128: the
// first rounds down to that float, the second overflows. Overflow is an error, while a value too
// small for the type is accepted.
TEST(FloatFormat, ReaderWidthLimits) {
  struct Row {
    const char* text;
    bool f32_ok;
    bool f64_ok;
  };
  const std::vector<Row> rows = {
      {"3.4e38", true, true},         {"3.4028235677973366e38", true, true},
      {"3.4028235677973367e38", false, true},
      {"1e39", false, true},          {"-1e39", false, true},
      {"1e308", false, true},         {"1e400", false, false},
      {"-1e400", false, false},       {"1e-400", true, true},
      {"0.0000000000000001e-330", true, true},
      {"123456789012345678901234567890", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    JsonReader r32(row.text);
    bool ok32 = true;
    try {
      (void)r32.read_f32();
    } catch (const JsonReadError&) {
      ok32 = false;
    }
    EXPECT_EQ(ok32, row.f32_ok);
    JsonReader r64(row.text);
    bool ok64 = true;
    try {
      (void)r64.read_f64();
    } catch (const JsonReadError&) {
      ok64 = false;
    }
    EXPECT_EQ(ok64, row.f64_ok);
  }
}

}  // namespace
}  // namespace vesperine
