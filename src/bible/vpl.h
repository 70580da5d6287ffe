// Verse-per-line Bible files ("GEN 1:1 In the beginning..."), added by the operator, and the
// short codes that name them. Threads: UI thread; no state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bible/bible.h"

namespace vesperine {

// Three-character book codes, index = book number. The second table holds the other common
// spelling of eleven books (SNG, EZK, JOL, NAM, MRK, JHN, PHP, JAS, 1JN, 2JN, 3JN).
extern const std::array<std::string_view, kBookCount> VPL_BOOK_CODES;
extern const std::array<std::string_view, kBookCount> USFM_BOOK_CODES;

// Fewer recognised verses than this and a file is not taken as a Bible.
inline constexpr size_t kMinVplVerses = 100;

// Far more than any Bible's text (a whole Bible is about 5 MB); a larger file is not one.
inline constexpr uint64_t kMaxBibleFileBytes = 256u * 1024 * 1024;

// The Bible in a verse-per-line text, or none when it holds fewer than 100 recognised verses.
std::optional<Bible> parse_vpl_bible(std::string abbr, std::string name, std::string_view text);

// The short code for a file name without extension: "eng-web_vpl" gives "WEB".
std::string bible_abbrev_from_stem(std::string_view stem);

// The first 8 alphabetic or numeric characters of a text.
std::string translation_code_chars(std::string_view text);

// `abbr`, or `abbr` followed by 2, 3, ... when a Bible in the list already has it.
std::string unique_bible_abbrev(const std::string& abbr, const std::vector<Bible>& bibles);

}  // namespace vesperine
