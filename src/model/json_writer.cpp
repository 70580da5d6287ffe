/*
 * Builds JSON text by appending to one string, with no document tree in memory. Every key and
 * value passes through before_value(), which decides from the innermost frame of stack_ and from
 * after_key_ whether a comma, a line feed and indentation go first. Callers must therefore write
 * in document order: a key, then its value, and each begin matched by its own end. Numbers and
 * strings are formatted by free functions that work without a writer.
 */
#include "model/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "util/text.h"

namespace vesperine {
namespace {

// Lays out shortest digits the way the file wants them. `digits` holds the significant digits
// without a point; the value is 0.d1d2... x 10^point. Exponents are used outside
// [10^min_exp, 10^max_exp).
void lay_out(std::string& out, bool negative, std::string_view digits, int point, int min_exp,
             int max_exp) {
  if (negative) out.push_back('-');
  const int n = static_cast<int>(digits.size());
  // With the double limits -5 and 16, 1e15 has point 16 and is written out in full, while 1e16 has
  // point 17 and takes the exponent form.
  if (point > min_exp && point <= max_exp) {
    if (point <= 0) {
      out.append("0.");
      // 0.00125 has the digits 125 and point -2, so two zeros go between the decimal point and the
      // digits.
      out.append(static_cast<size_t>(-point), '0');
      out.append(digits);
    } else if (point >= n) {
      out.append(digits);
      out.append(static_cast<size_t>(point - n), '0');
      out.append(".0");
    } else {
      out.append(digits.substr(0, static_cast<size_t>(point)));
      out.push_back('.');
      out.append(digits.substr(static_cast<size_t>(point)));
    }
    return;
  }
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits.substr(1));
  }
  out.push_back('e');
  char exponent[16];
  // One digit now stands before the decimal point, so the exponent is one less than `point`:
  // digits 15 with point -6 give 1.5e-7.
  auto [end, ec] = std::to_chars(exponent, exponent + sizeof exponent, point - 1);
  (void)ec;
  out.append(exponent, end);
}

template <class T>
void append_shortest(std::string& out, T value, int min_exp, int max_exp) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  if (value == 0) {
    // Negative zero compares equal to 0, so the sign bit has to tell the two apart.
    out.append(std::signbit(value) ? "-0.0" : "0.0");
    return;
  }
  // Shortest round-trip digits of this width, in scientific form: d[.ddd]e[+-]xx.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buffer, static_cast<size_t>(end - buffer));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  // std::from_chars accepts no leading plus sign; left in, it would stop the parse and leave the
  // exponent at 0.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // 12.5 arrives as 1.25e+01, so digits 125 and exponent 1; lay_out counts from 0.d1d2..., which
  // makes its point 2.
  lay_out(out, negative, digits, exponent + 1, min_exp, max_exp);
}

}  // namespace

bool utf8_valid_fast(std::string_view text) {
  // ASCII needs no decoding; check whole words at a time and decode from the first other byte.
  size_t i = 0;
  while (i + 8 <= text.size()) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // The mask tests the top bit of all eight bytes at once, so the machine's byte order makes no
    // difference.
    if (word & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  // Everything before i is ASCII, so i is at a character boundary and decoding can start there.
  return i == text.size() || is_valid_utf8(text.substr(i));
}

void append_json_double(std::string& out, double value) { append_shortest(out, value, -5, 16); }
void append_json_float(std::string& out, float value) { append_shortest(out, value, -6, 13); }

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (!utf8_valid_fast(text)) {
    const std::string repaired = utf8_lossy(text);
    // Ends after one more level because the repaired text passes the check above.
    append_json_string(out, repaired);
    return;
  }
  out.push_back('"');
  const char* run = text.data();  // start of the bytes copied as they are
  const char* const end = text.data() + text.size();
  for (const char* p = run; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, static_cast<size_t>(p - run));
    run = p + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
  }
  out.append(run, static_cast<size_t>(end - run));
  out.push_back('"');
}

void JsonWriter::before_value() {
  if (after_key_) {
    // The key has already written the comma and indentation for this member, so its value follows
    // directly.
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;  // the root
  Frame& frame = stack_.back();
  if (frame.has_items) out_.push_back(',');
  frame.has_items = true;
  if (pretty_) {
    out_.push_back('\n');
    out_.append(stack_.size() * 2, ' ');
  }
}

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.append(pretty_ ? ": " : ":");
  after_key_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  // Pushed after before_value(), so the comma and indentation are counted in the parent and the
  // new frame starts without items.
  stack_.push_back({});
}

void JsonWriter::end_object() {
  const bool had_items = stack_.back().has_items;
  // Popped before indenting, so the closing brace lines up with the parent's depth. An object must
  // be open here.
  stack_.pop_back();
  if (had_items && pretty_) {
    out_.push_back('\n');
    out_.append(stack_.size() * 2, ' ');
  }
  out_.push_back('}');
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  stack_.push_back({});
}

void JsonWriter::end_array() {
  const bool had_items = stack_.back().has_items;
  stack_.pop_back();
  if (had_items && pretty_) {
    out_.push_back('\n');
    out_.append(stack_.size() * 2, ' ');
  }
  out_.push_back(']');
}

void JsonWriter::null() {
  before_value();
  out_.append("null");
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void JsonWriter::uint(uint64_t value) {
  before_value();
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out_.append(buffer, end);
}

void JsonWriter::f64(double value) {
  before_value();
  if (std::isnan(value)) value = 0.0;
  if (std::isinf(value)) {
    value = value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
  }
  append_json_double(out_, value);
}

void JsonWriter::f32(float value) {
  before_value();
  if (std::isnan(value)) value = 0.0f;
  if (std::isinf(value)) {
    value = value > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
  }
  // Formatted at float width: widened to double first, 0.36f would come out as 0.36000001 and more
  // digits.
  append_json_float(out_, value);
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

}  // namespace vesperine
