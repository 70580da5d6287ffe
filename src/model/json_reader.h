// A strict pull reader of JSON text (RFC 8259) for the settings file. The record readers walk
// the document with it and every rule violation throws JsonReadError, which ends the reading of
// the whole file. The text must already be valid UTF-8 (checked once by the caller).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesperine {

class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonReader {
 public:
  // Arrays and objects of known keys nest at most this deep, the root counting as 1.
  static constexpr int kMaxDepth = 127;

  explicit JsonReader(std::string_view text) : text_(text) {}

  // Kind of the next value, by its first byte: '{', '[', '"', 'n', 't', 'f', or '0' for a number.
  // Throws at the end of the text or on a byte no value starts with.
  char peek_kind();

  // Consumes a null when one is next.
  bool take_null();

  bool read_bool();
  std::string read_string();
  // Numbers. Integers refuse a fraction, an exponent, a sign and values above `max`; floats
  // accept any JSON number and refuse one too large to be finite in their width.
  uint64_t read_uint(uint64_t max);
  double read_f64();
  float read_f32();

  // Objects: begin_object(), then while (next_member(first, key)) { read or skip the value }.
  void begin_object();
  bool next_member(bool& first, std::string& key);
  // Arrays: begin_array(), then while (next_element(first)) { read the element }.
  void begin_array();
  bool next_element(bool& first);

  // Skips one complete value of any depth, checking its grammar.
  void skip_value();

  // Requires that nothing but white space is left.
  void expect_end();

  [[noreturn]] void fail(const char* what) const;

 private:
  void skip_ws();
  void expect_literal(std::string_view word);
  std::string_view number_token();
  void parse_string_into(std::string* out);
  uint32_t read_hex4();

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace vesperine
