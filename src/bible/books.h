// The 66 books of the Bible in canonical order. The index in `BOOKS` is the book number used
// everywhere: in verses, parsed references and the book-code tables of verse-per-line files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vesperine {

inline constexpr size_t kBookCount = 66;

struct BookInfo {
  std::string_view name;                    // display name: picker, captions, references
  std::span<const std::string_view> aliases;  // lower case, without spaces or full stops
};

extern const std::array<BookInfo, kBookCount> BOOKS;

// Display name of a book number, "?" for a number outside the table.
std::string_view book_name(size_t book);

}  // namespace vesperine
