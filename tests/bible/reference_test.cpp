// The reference parser and the book table.
#include <gtest/gtest.h>

#include <set>

#include "bible/books.h"
#include "bible/reference.h"

namespace vesperine {
namespace {

// Pins how typed text turns into a book, chapter, verse and range end, and checks the table of
// book names behind it. The tests for normalize_book_name and reference_numbers cover name keys
// and number runs separately, while the parse tests cover whole references. Expected values are
// built by ref(), which returns an optional so that they compare directly with the parser's
// result, including nullopt for text that names no book.
std::optional<BibleRef> ref(uint8_t book, uint16_t chapter, std::optional<uint16_t> verse = {},
                            std::optional<uint16_t> end = {}) {
  return BibleRef{book, chapter, verse, end};
}

TEST(ParseReference, Table) {
  // The numbers after the book are taken in order as chapter, verse and end, and a fourth is
  // ignored: "John 3:16-18:2" ends at 18. With no number the chapter is 1. Nothing is checked
  // against a real Bible, so 0:0 and 65535:65535 pass through. Short names have a fixed winner:
  // "Jo" is Joshua and "S" is Song of Solomon.
  const std::pair<std::string, std::optional<BibleRef>> cases[] = {
      {"John 3:16", ref(42, 3, 16)},
      {"Jn3:16", ref(42, 3, 16)},
      {"jn 3.16", ref(42, 3, 16)},
      {"  John 3:16  ", ref(42, 3, 16)},
      {"1 Cor 13:4-7", ref(45, 13, 4, 7)},
      {"1cor13:4-7", ref(45, 13, 4, 7)},
      {"Ps 23", ref(18, 23)},
      {"Psalm", ref(18, 1)},
      {"First John 1:9", ref(61, 1, 9)},
      {"1 John 1:9", ref(61, 1, 9)},
      {"1jn 1:9", ref(61, 1, 9)},
      {"I John 1:9", std::nullopt},
      {"I Sam 3", ref(8, 3)},
      {"II Cor 5:17", ref(46, 5, 17)},
      {"Second Corinthians 5:17", ref(46, 5, 17)},
      {"III John 4", ref(63, 4)},
      {"Jo 1", ref(5, 1)},
      {"Phil 4:13", ref(49, 4, 13)},
      {"Philem 4", ref(56, 4)},
      {"S 1", ref(21, 1)},
      {"Rev.", ref(65, 1)},
      {"song of songs 2:1", ref(21, 2, 1)},
      {"JOHN 3:16", ref(42, 3, 16)},
      {"John 3:16, 4:1", ref(42, 3, 16)},
      {"John 3:16-16", ref(42, 3, 16, 16)},
      {"John 3:16-18:2", ref(42, 3, 16, 18)},
      {"John 3:16-18 and 99999", ref(42, 3, 16, 18)},
      {"John 0:0", ref(42, 0, 0)},
      // A number too large for 16 bits is left out and the reference is read from the rest,
      // in every position.
      {"John 99999:1", ref(42, 1)},
      {"John 3:99999", ref(42, 3)},
      {"John 3:16-99999", ref(42, 3, 16)},
      {"John 3:99999-20", ref(42, 3, 20)},
      {"John 70000:3:16-18", ref(42, 3, 16, 18)},
      {"John 3:16-65536-18", ref(42, 3, 16, 18)},
      {"John 3:16-17-65536", ref(42, 3, 16, 17)},
      {"John 99999", ref(42, 1)},
      {"John 65535:65535", ref(42, 65535, 65535)},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"3:16", std::nullopt},
      {"12", std::nullopt},
      {"Hezekiah 1", std::nullopt},
      {"...", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_reference(text), expected) << text;
  }
}

TEST(ParseReference, EveryBookNameAndAliasRoundTrips) {
  for (size_t b = 0; b < kBookCount; ++b) {
    const std::string name(BOOKS[b].name);
    // What the library shows and stores in Recent must read back as the same passage.
    EXPECT_EQ(parse_reference(name + " 3:4"), ref(b, 3, 4)) << name;
    EXPECT_EQ(parse_reference(name + " 3:4-6"), ref(b, 3, 4, 6)) << name;
    EXPECT_EQ(parse_reference(name + " 3"), ref(b, 3)) << name;
    EXPECT_EQ(parse_reference(name), ref(b, 1)) << name;
    // Aliases are also tried as typed input, so one that led to another book would fail here.
    for (std::string_view alias : BOOKS[b].aliases) {
      EXPECT_EQ(parse_reference(std::string(alias) + " 2:1"), ref(b, 2, 1)) << alias;
    }
  }
}

TEST(BookTable, AliasesAreUniqueLowerCaseKeys) {
  std::set<std::string_view> seen;
  for (const BookInfo& book : BOOKS) {
    EXPECT_FALSE(book.aliases.empty()) << book.name;
    for (std::string_view alias : book.aliases) {
      // The set spans all books, so insert reports a repeat even when two different books share an
      // alias.
      EXPECT_TRUE(seen.insert(alias).second) << alias;
      // Normalized names contain no spaces, full stops or capitals, so an alias with one of these
      // could never match.
      EXPECT_EQ(alias.find_first_of(" .ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos);
    }
  }
  EXPECT_EQ(book_name(42), "John");
  // Revelation is 65, so 66 is the first number past the table.
  EXPECT_EQ(book_name(66), "?");
}

TEST(NormalizeBookName, Table) {
  // A lone "I" stays a letter, giving "isam", while "II" and "III" become digits. Lower-casing has
  // to reach beyond ASCII, as the accented capitals show.
  const std::pair<std::string, std::string> cases[] = {
      {"I Sam.", "isam"},
      {"II Kings", "2kings"},
      {"III John", "3john"},
      {"Second Timothy", "2timothy"},
      {"first  peter", "1peter"},
      {"Third John", "3john"},
      {"Song of Solomon", "songofsolomon"},
      {"ÉPHÉSIENS", "éphésiens"},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(normalize_book_name(text), key) << text;
}

TEST(ReferenceNumbers, KeepsRunsThatFit) {
  EXPECT_EQ(reference_numbers("3:16-18"), (std::vector<uint16_t>{3, 16, 18}));
  EXPECT_EQ(reference_numbers("99999:1"), (std::vector<uint16_t>{1}));
  // 65535 is the largest value 16 bits hold. 65536 is dropped whole, not cut or wrapped, and its
  // leading zero makes no difference.
  EXPECT_EQ(reference_numbers(" 65535 065536 x"), (std::vector<uint16_t>{65535}));
  EXPECT_TRUE(reference_numbers("none").empty());
}

}  // namespace
}  // namespace vesperine
