/*
 * Parses and prints numbers with std::from_chars and std::to_chars, which ignore the locale. The
 * public functions choose the type or the layout, and templates shared by the number types do the
 * parsing and the shortest form. Failure is nullopt when parsing and the text "0" when printing.
 */
#include "util/numeric.h"

#include <charconv>
#include <cstdio>

namespace vesperine {

namespace {

template <class T>
std::optional<T> parse_whole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  T value{};
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // Stopping early is a failure too: "12px" yields 12 but leaves ptr at the "p", so the result is
  // nullopt.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

template <class T>
std::string format_shortest(T value) {
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, ptr);
}

}  // namespace

std::optional<double> parse_double(std::string_view text) { return parse_whole<double>(text); }
std::optional<float> parse_float(std::string_view text) { return parse_whole<float>(text); }
std::optional<int64_t> parse_int64(std::string_view text) { return parse_whole<int64_t>(text); }
std::optional<uint64_t> parse_uint64(std::string_view text) { return parse_whole<uint64_t>(text); }

std::string format_double(double value) { return format_shortest(value); }
std::string format_float(float value) { return format_shortest(value); }

// Negative decimals count as 0, so 2.7 with -1 gives "3".
std::string format_fixed(double value, int decimals) {
  char buffer[128];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                 decimals < 0 ? 0 : decimals);
  if (ec != std::errc()) return "0";
  return std::string(buffer, ptr);
}

}  // namespace vesperine
