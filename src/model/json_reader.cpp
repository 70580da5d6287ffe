/*
 * Reads JSON by moving one cursor, pos_, forward through text_, handing out values as it goes
 * without building a tree. A caller enters a container with begin_object or begin_array, then
 * calls next_member or next_element until it returns false, consuming exactly one value after each
 * true. The typed readers first ask peek_kind, which skips blanks and classifies the next value
 * without consuming it. Errors go through fail, which throws with the current byte position.
 * depth_ counts the containers entered this way and drops again when the closing bracket is read.
 */
#include "model/json_reader.h"

#include <charconv>
#include <cmath>
#include <string>

#include "util/text.h"

namespace vesperine {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal exponent of the first significant digit of a JSON number token (1 for "1.5",
// -2 for "0.005", 39 for "1e39"); used to tell overflow from underflow.
long leading_exponent(std::string_view token) {
  size_t i = token.front() == '-' ? 1 : 0;
  long int_digits = 0;
  long leading_fraction_zeros = 0;
  bool seen_nonzero = false;
  for (; i < token.size() && is_digit(token[i]); ++i) {
    // Leading zeros of the whole part do not count, so the "0" in "0.5" adds no digit.
    if (token[i] != '0' || seen_nonzero) {
      seen_nonzero = true;
      ++int_digits;
    }
  }
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && is_digit(token[i]); ++i) {
      if (seen_nonzero) continue;
      if (token[i] == '0') {
        ++leading_fraction_zeros;
      } else {
        seen_nonzero = true;
      }
    }
  }
  long exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    bool negative = false;
    if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
    for (; i < token.size(); ++i) {
      // Growth stops once the exponent has nine digits, so it stays at or below 999999999 and
      // cannot overflow a long, while its sign and rough size still decide the outcome.
      if (exponent < 100000000) exponent = exponent * 10 + (token[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // For "0.005e3" there is no whole digit and two zeros follow the point, so the result is -2 + 3
  // = 1, matching the value 5.
  return (int_digits > 0 ? int_digits : -leading_fraction_zeros) + exponent;
}

template <class T>
T parse_float_token(JsonReader& reader, std::string_view token) {
  T value{};
  const char* first = token.data();
  const char* last = token.data() + token.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  // from_chars reports too large and too small with the same code, so the token's magnitude
  // decides. "1e400" gives 401 and fails as a double; "-1e-400" gives -399 and becomes negative
  // zero.
  if (ec == std::errc::result_out_of_range) {
    // Too small rounds to zero like any other rounding; too large is not a finite value.
    if (leading_exponent(token) > 0) reader.fail("number too large for its field");
    return token.front() == '-' ? -T(0) : T(0);
  }
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) reader.fail("bad number");
  return value;
}

}  // namespace

// The position is where the cursor stands now. For a number that is out of range, that is just
// after the token, not at its start.
void JsonReader::fail(const char* what) const {
  throw JsonReadError(std::string(what) + " at byte " + std::to_string(pos_));
}

void JsonReader::skip_ws() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

char JsonReader::peek_kind() {
  skip_ws();
  if (pos_ >= text_.size()) fail("unexpected end of text");
  const char c = text_[pos_];
  switch (c) {
    case '{':
    case '[':
    case '"':
    case 'n':
    case 't':
    case 'f':
      return c;
    default:
      // Every number is reported as '0', whatever its first character, so callers compare with
      // that one value.
      if (c == '-' || is_digit(c)) return '0';
      fail("unexpected character");
  }
}

void JsonReader::expect_literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) fail("bad literal");
  pos_ += word.size();
}

// Anything other than null is left unconsumed, so the caller can go on to read the real value.
bool JsonReader::take_null() {
  if (peek_kind() != 'n') return false;
  expect_literal("null");
  return true;
}

bool JsonReader::read_bool() {
  const char kind = peek_kind();
  if (kind == 't') {
    expect_literal("true");
    return true;
  }
  if (kind == 'f') {
    expect_literal("false");
    return false;
  }
  fail("expected true or false");
}

std::string JsonReader::read_string() {
  if (peek_kind() != '"') fail("expected a string");
  std::string out;
  parse_string_into(&out);
  return out;
}

uint32_t JsonReader::read_hex4() {
  if (text_.size() - pos_ < 4) fail("truncated escape");
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text_[pos_++];
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<uint32_t>(c - 'A' + 10);
    } else {
      fail("bad escape");
    }
  }
  return value;
}

// Parses the string at pos_ (which is at the opening quote); `out` may be null to only check it.
void JsonReader::parse_string_into(std::string* out) {
  ++pos_;
  // Start of the plain bytes not yet copied. They are appended in one piece at the next escape or
  // at the closing quote.
  size_t run = pos_;
  while (true) {
    if (pos_ >= text_.size()) fail("unterminated string");
    // Unsigned, so bytes from 0x80 up, as in UTF-8 text, do not compare as negative and fall under
    // the control character check.
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      if (out) out->append(text_.substr(run, pos_ - run));
      ++pos_;
      return;
    }
    if (c < 0x20) fail("control character in string");
    if (c != '\\') {
      ++pos_;
      continue;
    }
    if (out) out->append(text_.substr(run, pos_ - run));
    ++pos_;
    if (pos_ >= text_.size()) fail("unterminated string");
    const char e = text_[pos_++];
    char simple = 0;
    switch (e) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': {
        char32_t cp = read_hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") fail("lone surrogate");
          pos_ += 2;
          const char32_t low = read_hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
          // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) utf8_append(*out, cp);
        break;
      }
      default:
        fail("bad escape");
    }
    if (simple != 0 && out) out->push_back(simple);
    run = pos_;
  }
}

std::string_view JsonReader::number_token() {
  if (peek_kind() != '0') fail("expected a number");
  const size_t start = pos_;
  if (text_[pos_] == '-') ++pos_;
  if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail("bad number");
  // A leading zero ends the whole part. "012" therefore yields the token "0", and the "1" left
  // behind fails where a comma or closing bracket is expected.
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail("bad number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail("bad number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

uint64_t JsonReader::read_uint(uint64_t max) {
  const std::string_view token = number_token();
  // number_token accepts the full JSON number form, so "1.0", "1e3" and "-0" get this far and are
  // refused here.
  for (char c : token) {
    if (!is_digit(c)) fail("expected a whole number");  // sign, fraction or exponent
  }
  uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || ptr != token.data() + token.size() || value > max) {
    fail("whole number out of range");
  }
  return value;
}

double JsonReader::read_f64() { return parse_float_token<double>(*this, number_token()); }
// Parsed directly as float, so "1e39", a valid double, fails here as too large.
float JsonReader::read_f32() { return parse_float_token<float>(*this, number_token()); }

void JsonReader::begin_object() {
  if (peek_kind() != '{') fail("expected an object");
  if (++depth_ > kMaxDepth) fail("nested too deep");
  ++pos_;
}

// The caller starts with first set to true and passes the same variable each time. A closing brace
// is accepted right after the opening one or in place of a comma, but not after a comma: {"a":1,}
// fails with "expected a key".
bool JsonReader::next_member(bool& first, std::string& key) {
  skip_ws();
  if (pos_ >= text_.size()) fail("unterminated object");
  if (text_[pos_] == '}' && first) {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) {
    if (text_[pos_] == '}') {
      ++pos_;
      --depth_;
      return false;
    }
    if (text_[pos_] != ',') fail("expected , or }");
    ++pos_;
    skip_ws();
  }
  first = false;
  if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected a key");
  key.clear();
  parse_string_into(&key);
  skip_ws();
  if (pos_ >= text_.size() || text_[pos_] != ':') fail("expected :");
  ++pos_;
  return true;
}

void JsonReader::begin_array() {
  if (peek_kind() != '[') fail("expected an array");
  if (++depth_ > kMaxDepth) fail("nested too deep");
  ++pos_;
}

// After a comma this returns true without looking further, so in "[1,]" it is the read of the next
// value that fails on the bracket.
bool JsonReader::next_element(bool& first) {
  skip_ws();
  if (pos_ >= text_.size()) fail("unterminated array");
  if (text_[pos_] == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) {
    if (text_[pos_] != ',') fail("expected , or ]");
    ++pos_;
  }
  first = false;
  return true;
}

void JsonReader::skip_value() {
  // Iterative, so a skipped value may nest to any depth without using the stack.
  std::string open;  // '{' or '[' per level
  // True when a value must come next, false when one has just ended and a comma or closing bracket
  // must follow.
  bool expect_value = true;
  while (true) {
    if (expect_value) {
      const char kind = peek_kind();
      switch (kind) {
        case '{':
        case '[': {
          ++pos_;
          skip_ws();
          const char close = kind == '{' ? '}' : ']';
          // An empty container is complete at once and is not pushed onto open.
          if (pos_ < text_.size() && text_[pos_] == close) {
            ++pos_;
            expect_value = false;
            break;
          }
          open.push_back(kind);
          if (kind == '{') {
            if (peek_kind() != '"') fail("expected a key");
            parse_string_into(nullptr);
            skip_ws();
            if (pos_ >= text_.size() || text_[pos_] != ':') fail("expected :");
            ++pos_;
          }
          // Stays in the expecting state, because the first element, or the value after the first
          // key, comes next.
          continue;
        }
        case '"': parse_string_into(nullptr); break;
        case 'n': expect_literal("null"); break;
        case 't': expect_literal("true"); break;
        case 'f': expect_literal("false"); break;
        default: number_token(); break;
      }
      expect_value = false;
    }
    // No container is open, so the value just finished is the one being skipped. In {"a":[1]} this
    // happens only after both closing brackets have been popped.
    if (open.empty()) return;
    skip_ws();
    if (pos_ >= text_.size()) fail("unterminated value");
    const char c = text_[pos_];
    const char close = open.back() == '{' ? '}' : ']';
    if (c == close) {
      ++pos_;
      open.pop_back();
      continue;
    }
    if (c != ',') fail("expected , or a closing bracket");
    ++pos_;
    if (open.back() == '{') {
      if (peek_kind() != '"') fail("expected a key");
      parse_string_into(nullptr);
      skip_ws();
      if (pos_ >= text_.size() || text_[pos_] != ':') fail("expected :");
      ++pos_;
    }
    expect_value = true;
  }
}

// Blanks may follow the last value, but a second value or a stray bracket is an error.
void JsonReader::expect_end() {
  skip_ws();
  if (pos_ != text_.size()) fail("text after the end");
}

}  // namespace vesperine
