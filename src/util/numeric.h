// Number helpers that never invoke undefined behaviour: saturating float-to-integer
// conversion (NaN becomes 0) and locale-independent parsing and formatting.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vesperine {

// Truncates toward zero, clamps to the integer type's range, maps NaN to 0.
template <class Int>
constexpr Int saturate_cast(double value) {
  static_assert(std::is_integral_v<Int>);
  if (std::isnan(value)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // The max of a 64-bit type is not representable as a double; compare against 2^bits.
  constexpr double hi_exclusive = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
  if (value <= lo) return std::numeric_limits<Int>::min();
  if (value >= hi_exclusive) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// Like saturate_cast, rounding down first (pixel coordinates).
template <class Int>
constexpr Int saturate_floor(double value) {
  return saturate_cast<Int>(std::floor(value));
}

// Like saturate_cast, rounding to nearest (halves away from zero) first.
template <class Int>
constexpr Int saturate_round(double value) {
  return saturate_cast<Int>(std::round(value));
}

// Clamp that passes NaN through to the lower bound instead of being undefined.
constexpr double clamp_finite(double value, double lo, double hi) {
  if (!(value >= lo)) return lo;  // also NaN
  if (value > hi) return hi;
  return value;
}

// Whole-text parsing in the C locale. Leading/trailing spaces are not accepted.
std::optional<double> parse_double(std::string_view text);
std::optional<float> parse_float(std::string_view text);
std::optional<int64_t> parse_int64(std::string_view text);
std::optional<uint64_t> parse_uint64(std::string_view text);

// Shortest text that parses back to the same value, in the C locale ("0.1", "1e+30").
std::string format_double(double value);
std::string format_float(float value);
// Fixed number of decimals in the C locale.
std::string format_fixed(double value, int decimals);

}  // namespace vesperine
