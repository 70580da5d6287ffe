/*
 * Turns verse-per-line text into a Bible and makes the short codes that tell Bibles apart.
 * parse_vpl_bible cuts the text into lines and hands each to parse_vpl_line, which looks up the
 * book code, reads chapter and verse, and cleans the text. A line that fails at one of these steps
 * is skipped without an error; only the number of verses left at the end decides whether there is
 * a Bible. The code helpers are separate from parsing: one derives a code from a file name,
 * another numbers it when it is taken.
 */
#include "bible/vpl.h"

#include <algorithm>

#include "bible/number_field.h"
#include "util/text.h"

namespace vesperine {

// The position of a code is the book number stored in each Verse, so entries must not be
// reordered, here or in the table below.
constinit const std::array<std::string_view, kBookCount> VPL_BOOK_CODES = {
    "GEN", "EXO", "LEV", "NUM", "DEU", "JOS", "JDG", "RUT", "1SA", "2SA", "1KI",
    "2KI", "1CH", "2CH", "EZR", "NEH", "EST", "JOB", "PSA", "PRO", "ECC", "SOL",
    "ISA", "JER", "LAM", "EZE", "DAN", "HOS", "JOE", "AMO", "OBA", "JON", "MIC",
    "NAH", "HAB", "ZEP", "HAG", "ZEC", "MAL", "MAT", "MAR", "LUK", "JOH", "ACT",
    "ROM", "1CO", "2CO", "GAL", "EPH", "PHI", "COL", "1TH", "2TH", "1TI", "2TI",
    "TIT", "PHM", "HEB", "JAM", "1PE", "2PE", "1JO", "2JO", "3JO", "JUD", "REV"};

constinit const std::array<std::string_view, kBookCount> USFM_BOOK_CODES = {
    "GEN", "EXO", "LEV", "NUM", "DEU", "JOS", "JDG", "RUT", "1SA", "2SA", "1KI",
    "2KI", "1CH", "2CH", "EZR", "NEH", "EST", "JOB", "PSA", "PRO", "ECC", "SNG",
    "ISA", "JER", "LAM", "EZK", "DAN", "HOS", "JOL", "AMO", "OBA", "JON", "MIC",
    "NAM", "HAB", "ZEP", "HAG", "ZEC", "MAL", "MAT", "MRK", "LUK", "JHN", "ACT",
    "ROM", "1CO", "2CO", "GAL", "EPH", "PHP", "COL", "1TH", "2TH", "1TI", "2TI",
    "TIT", "PHM", "HEB", "JAS", "1PE", "2PE", "1JN", "2JN", "3JN", "JUD", "REV"};

namespace {

// Both tables keep a book at the same index, so either spelling gives the same number: EZE and EZK
// are both 25. Upper-casing first lets lower-case codes match too.
std::optional<uint8_t> book_from_code(std::string_view code) {
  const std::string upper = to_upper(code);
  for (const auto* table : {&VPL_BOOK_CODES, &USFM_BOOK_CODES}) {
    const auto it = std::find(table->begin(), table->end(), upper);
    if (it != table->end()) return static_cast<uint8_t>(it - table->begin());
  }
  return std::nullopt;
}

// The verse text without "[", "]" and "¶", its white-space runs made single spaces, trimmed.
std::string clean_verse_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = utf8_next(text, pos);
    // Skipped before the white-space test, so a removed sign between two spaces leaves one space,
    // not two.
    if (c == U'[' || c == U']' || c == U'\u00B6') continue;
    if (is_white_space(c)) {
      // The space is only noted here and written before the next kept character. Leading white
      // space finds `out` empty and trailing white space is never followed by a character, so
      // neither is written.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    utf8_append(out, c);  // also makes a stray invalid byte U+FFFD
  }
  return out;
}

std::optional<Verse> parse_vpl_line(std::string_view line) {
  using bible_detail::parse_unsigned_field;
  // A byte order mark left in place would become part of the book code, and the line would be
  // lost.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (line.starts_with(kBom)) line.remove_prefix(kBom.size());

  const size_t code_end = line.find(' ');
  if (code_end == std::string_view::npos) return std::nullopt;
  const auto book = book_from_code(line.substr(0, code_end));
  if (!book) return std::nullopt;

  const std::string_view rest = line.substr(code_end + 1);
  const size_t ref_end = rest.find(' ');
  if (ref_end == std::string_view::npos) return std::nullopt;
  const std::string_view ref = rest.substr(0, ref_end);
  const size_t colon = ref.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // The 0xFFFF limit makes the narrowing casts below lossless. Both parts must be plain numbers,
  // so a reference such as 1:2-3 drops the line.
  const auto chapter = parse_unsigned_field(ref.substr(0, colon), 0xFFFF);
  const auto verse = parse_unsigned_field(ref.substr(colon + 1), 0xFFFF);
  if (!chapter || !verse) return std::nullopt;

  std::string text = clean_verse_text(rest.substr(ref_end + 1));
  // A verse with nothing left after cleaning is dropped and does not count towards kMinVplVerses.
  if (text.empty()) return std::nullopt;
  return Verse{*book, static_cast<uint16_t>(*chapter), static_cast<uint16_t>(*verse),
               std::move(text)};
}

}  // namespace

std::optional<Bible> parse_vpl_bible(std::string abbr, std::string name, std::string_view text) {
  std::vector<Verse> verses;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line needs no line feed; `pos` then becomes size + 1, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto verse = parse_vpl_line(line)) verses.push_back(std::move(*verse));
  }
  if (verses.size() < kMinVplVerses) return std::nullopt;
  return Bible(std::move(abbr), std::move(name), std::move(verses));
}

std::string translation_code_chars(std::string_view text) {
  std::string out;
  size_t kept = 0;
  size_t pos = 0;
  // `kept` counts characters, not bytes, so the result can be longer than 8 bytes and never ends
  // inside a UTF-8 sequence.
  while (pos < text.size() && kept < 8) {
    const size_t start = pos;
    const char32_t c = utf8_next(text, pos);
    if (!is_alphanumeric(c)) continue;
    out.append(text.substr(start, pos - start));
    ++kept;
  }
  return out;
}

std::string bible_abbrev_from_stem(std::string_view stem) {
  while (stem.ends_with("_vpl")) stem.remove_suffix(4);
  while (stem.starts_with("eng-")) stem.remove_prefix(4);
  const std::string kept = translation_code_chars(stem);
  // A stem with no letters or digits still needs a code to show.
  return kept.empty() ? std::string("BIBLE") : to_upper(kept);
}

std::string unique_bible_abbrev(const std::string& abbr, const std::vector<Bible>& bibles) {
  const auto taken = [&](const std::string& code) {
    return std::any_of(bibles.begin(), bibles.end(),
                       [&](const Bible& b) { return b.abbr() == code; });
  };
  if (!taken(abbr)) return abbr;
  // Ends because the list is finite: with WEB and WEB2 taken, the result is WEB3.
  for (size_t n = 2;; ++n) {
    std::string candidate = abbr + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace vesperine
