// Shared pieces of the settings-file record codecs (internal to the model folder).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/color.h"
#include "model/enums.h"
#include "model/graphics.h"
#include "model/json_reader.h"
#include "model/json_writer.h"

namespace vesperine::codec {

inline constexpr uint64_t kU8Max = 255;
inline constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();
inline constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

// Reads one record object: read_field(index) is called for each key found in `names` (it must
// consume the value); other keys are skipped. A repeated known key is an error. Returns the set
// of keys met, bit i for names[i].
template <size_t N, class ReadField>
uint32_t read_record(JsonReader& r, const std::array<std::string_view, N>& names,
                     ReadField&& read_field) {
  static_assert(N <= 32);
  uint32_t seen = 0;
  r.begin_object();
  bool first = true;
  std::string key;
  while (r.next_member(first, key)) {
    size_t index = N;
    for (size_t i = 0; i < N; ++i) {
      if (names[i] == key) {
        index = i;
        break;
      }
    }
    if (index == N) {
      r.skip_value();
      continue;
    }
    const uint32_t bit = uint32_t{1} << index;
    if (seen & bit) r.fail("repeated key");
    seen |= bit;
    read_field(index);
  }
  return seen;
}

// Every key of `names` must have been met.
template <size_t N>
void require_all(JsonReader& r, uint32_t seen) {
  constexpr uint32_t all = N == 32 ? ~uint32_t{0} : (uint32_t{1} << N) - 1;
  if ((seen & all) != all) r.fail("missing key");
}

// Reads the object of a variant with data: exactly one member whose key is in `names`;
// read_value(index) consumes its value.
template <size_t N, class ReadValue>
void read_tagged(JsonReader& r, const std::array<std::string_view, N>& names,
                 ReadValue&& read_value) {
  r.begin_object();
  bool first = true;
  std::string key;
  if (!r.next_member(first, key)) r.fail("empty variant object");
  size_t index = N;
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == key) index = i;
  }
  if (index == N) r.fail("unknown variant");
  read_value(index);
  if (r.next_member(first, key)) r.fail("second member in variant object");
}

template <class E>
E read_enum(JsonReader& r) {
  const std::string name = r.read_string();
  const std::optional<E> value = enum_from_name<E>(name);
  if (!value) r.fail("unknown enumeration name");
  return *value;
}

template <class E>
void write_enum(JsonWriter& w, E value) {
  w.name(enum_name(value));
}

inline void write_color(JsonWriter& w, Rgb c) {
  w.begin_array();
  w.uint(c.r);
  w.uint(c.g);
  w.uint(c.b);
  w.end_array();
}

inline Rgb read_color(JsonReader& r) {
  std::array<uint8_t, 3> v{};
  size_t n = 0;
  r.begin_array();
  bool first = true;
  while (r.next_element(first)) {
    if (n == 3) r.fail("colour needs three numbers");
    v[n++] = static_cast<uint8_t>(r.read_uint(kU8Max));
  }
  if (n != 3) r.fail("colour needs three numbers");
  return Rgb{v[0], v[1], v[2]};
}

inline void write_string_list(JsonWriter& w, const std::vector<std::string>& list) {
  w.begin_array();
  for (const std::string& item : list) w.string(item);
  w.end_array();
}

inline std::vector<std::string> read_string_list(JsonReader& r) {
  std::vector<std::string> list;
  r.begin_array();
  bool first = true;
  while (r.next_element(first)) list.push_back(r.read_string());
  return list;
}

template <class T, class ReadElement>
std::vector<T> read_list(JsonReader& r, ReadElement&& read_element) {
  std::vector<T> list;
  r.begin_array();
  bool first = true;
  while (r.next_element(first)) list.push_back(read_element(r));
  return list;
}

void write_showable(JsonWriter& w, const Showable& s);
Showable read_showable(JsonReader& r);
void write_where(JsonWriter& w, const Where& p);
Where read_where(JsonReader& r);

}  // namespace vesperine::codec
