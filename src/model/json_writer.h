// The settings file's JSON layout: 2-space indent, one member or element per line, "{}" and "[]"
// for empty containers, no line feed after the root. Texts are written as valid UTF-8 (bad bytes
// become U+FFFD) and floats in their shortest form for their width, so the reader always takes
// back what was written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesperine {

// Shortest decimal text that reads back as the same value of that width, always with a decimal
// point or an exponent ("1.0", "-10.0", "0.36", "1e16", "1.5e-7"). Not finite values give "null".
void append_json_double(std::string& out, double value);
void append_json_float(std::string& out, float value);

// is_valid_utf8 with a fast path for ASCII text.
bool utf8_valid_fast(std::string_view text);

// A JSON string with the file's escapes; invalid UTF-8 is replaced by U+FFFD.
void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
 public:
  // `pretty` false writes the same values with no white space (debug texts).
  explicit JsonWriter(bool pretty = true) : pretty_(pretty) { out_.reserve(128); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();

  // Starts a member of the current object; the value follows.
  void key(std::string_view name);

  void null();
  void boolean(bool value);
  void uint(uint64_t value);
  // A finite value of the field's width. A non-finite one (a fault elsewhere) is written as a
  // finite stand-in, never as null, so the file stays readable: NaN as 0.0, infinities as the
  // largest finite value of that sign.
  void f64(double value);
  void f32(float value);
  void string(std::string_view text);
  // A plain name, written as a string (enumeration variants).
  void name(std::string_view text) { string(text); }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();

  struct Frame {
    bool has_items = false;
  };
  std::string out_;
  std::vector<Frame> stack_;
  bool pretty_;
  bool after_key_ = false;
};

}  // namespace vesperine
