// The Bible store on small made-up texts: the built-in line format, gzip handling and the
// chapter index.
#include <gtest/gtest.h>
#include <zlib.h>

#include "bible/bible.h"
#include "util/text.h"

namespace vesperine {
namespace {

// Builds Bible objects from small made-up texts and checks what is kept, dropped and repaired on
// the way in. Tab-separated lines go through the parser alone or, gzip-compressed in memory by a
// helper, through the loader as well; other tests pass verses straight to the constructor. The
// results are read back through the verse list, the chapter lookups and the lower-cased texts,
// which share one index per verse. A second helper gathers the lower-cased texts into a vector so
// that they can be compared in one step.
std::vector<unsigned char> gzip_bytes(std::string_view text) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // wrapper.
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the worst-case size for the settings chosen above, so it comes after the
  // init. With that much room one Z_FINISH call can end the stream; a smaller buffer could return
  // Z_OK with data still pending.
  std::vector<unsigned char> out(deflateBound(&zs, text.size()) + 64);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // Trims the unused tail, so that half of the vector's size later means half of the real stream.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::vector<std::string> lower_texts(const Bible& bible) {
  std::vector<std::string> out;
  for (size_t i = 0; i < bible.verses().size(); ++i) out.emplace_back(bible.lower_text(i));
  return out;
}

TEST(BuiltinLines, ParsesFieldsAndSkipsBadLines) {
  struct Case {
    std::string line;
    // nullopt means the line gives no verse.
    std::optional<Verse> verse;
  };
  // Only the first three tabs separate fields, so the text may be empty or hold tabs, but the
  // third tab must be there. A plus sign is accepted if a digit follows. Book 65 is the last one,
  // and 65536 is refused rather than wrapped to 0 in 16 bits.
  const Case cases[] = {
      {"0\t1\t1\t", Verse{0, 1, 1, ""}},
      {"42\t3\t16\tFor God so loved", Verse{42, 3, 16, "For God so loved"}},
      {"+1\t+2\t+3\ttext", Verse{1, 2, 3, "text"}},
      {"1\t2\t3\tkeeps\ttabs", Verse{1, 2, 3, "keeps\ttabs"}},
      {"65\t65535\t65535\tlast", Verse{65, 65535, 65535, "last"}},
      {"0\t1\tx\ttext", std::nullopt},
      {"0\t1\t1", std::nullopt},
      {"\t1\t1\ttext", std::nullopt},
      {"+\t1\t1\ttext", std::nullopt},
      {"-1\t1\t1\ttext", std::nullopt},
      {" 1\t1\t1\ttext", std::nullopt},
      {"0\t65536\t1\ttext", std::nullopt},
      {"66\t1\t1\tbeyond the book table", std::nullopt},
      {"255\t1\t1\tbeyond the book table", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<Verse> verses = parse_builtin_lines(c.line);
    if (c.verse) {
      // A fatal check, because the next line reads element 0.
      ASSERT_EQ(verses.size(), 1u);
      EXPECT_EQ(verses[0], *c.verse);
    } else {
      EXPECT_TRUE(verses.empty());
    }
  }
}

TEST(BuiltinLines, SplitsAtLineFeedsDroppingCarriageReturns) {
  // The last line has no line feed and still counts.
  const auto verses = parse_builtin_lines("0\t1\t1\ta\r\n0\t1\t2\tb\n0\t1\t3\tc");
  ASSERT_EQ(verses.size(), 3u);
  EXPECT_EQ(verses[0].text, "a");
  EXPECT_EQ(verses[2].text, "c");
}

TEST(BuiltinBible, DecompressesGzipAndToleratesDamage) {
  std::string text;
  for (int v = 1; v <= 500; ++v) {
    text += "0\t1\t" + std::to_string(v) + "\tVerse number " + std::to_string(v) + "\n";
  }
  // This line reaches the parser intact but its book is out of range, so the count below stays at
  // 500.
  text += "70\t1\t1\tbook beyond the table";
  const auto gz = gzip_bytes(text);
  const Bible whole = load_builtin_bible("T", "Test", gz);
  EXPECT_EQ(whole.abbr(), "T");
  EXPECT_EQ(whole.verses().size(), 500u);
  EXPECT_EQ(whole.lower_text(0), "verse number 1");

  // A cut-off member gives the verses inflated before the cut, never a crash.
  const std::span<const unsigned char> cut(gz.data(), gz.size() / 2);
  const Bible partial = load_builtin_bible("T", "Test", cut);
  // Only an upper bound, since the number of verses that survive depends on where the cut falls in
  // the compressed data.
  EXPECT_LT(partial.verses().size(), 500u);
  EXPECT_TRUE(load_builtin_bible("T", "Test", {}).verses().empty());
  const std::vector<unsigned char> junk(100, 0x55);
  EXPECT_TRUE(load_builtin_bible("T", "Test", junk).verses().empty());

  // Invalid UTF-8 in the data still gives valid verse texts.
  const Bible lossy = load_builtin_bible("T", "Test", gzip_bytes("0\t1\t1\tbad \xFF byte"));
  ASSERT_EQ(lossy.verses().size(), 1u);
  EXPECT_EQ(lossy.verses()[0].text, "bad \uFFFD byte");
}

TEST(BibleStore, IndexesChaptersAndLowerCases) {
  const Bible bible("T", "Test",
                    {{0, 1, 1, "In the Beginning"}, {0, 1, 2, "ÉTÉ"}, {0, 2, 1, "x"},
                     {1, 7, 1, "ΣΑΣ"}});
  // The count is the highest chapter number seen, not the number of chapters present: book 1 has
  // only chapter 7 and reports 7.
  EXPECT_EQ(bible.chapter_counts()[0], 2);
  EXPECT_EQ(bible.chapter_counts()[1], 7);
  EXPECT_EQ(bible.chapter_counts()[2], 0);
  ASSERT_EQ(chapter_verses(bible, 0, 1).size(), 2u);
  EXPECT_EQ(chapter_verses(bible, 0, 1)[1].verse, 2);
  // Chapter 1 lies below book 1's count of 7 but has no verses, so the result is empty.
  EXPECT_TRUE(chapter_verses(bible, 1, 1).empty());
  EXPECT_EQ(lower_texts(bible),
            (std::vector<std::string>{"in the beginning", "été", "x", "σας"}));

  // Full case mapping can make a text longer; invalid bytes still give valid text.
  std::string dotted;
  // U+0130 takes two bytes and lower-cases to "i" plus a combining dot, three bytes: 80 bytes
  // become 120.
  for (int i = 0; i < 40; ++i) dotted += "\u0130";
  const Bible odd("T", "Test", {{0, 1, 1, dotted}, {0, 1, 2, "A\xFF"}});
  EXPECT_EQ(odd.lower_text(0), to_lower(dotted));
  EXPECT_GT(odd.lower_text(0).size(), dotted.size());
  EXPECT_EQ(odd.lower_text(1), "a\uFFFD");
}

TEST(BibleStore, LeavesOutBooksBeyondTheTable) {
  // The bad books stand on both sides of the good verse, so its index must close up to 0 in the
  // verses and the lower-cased texts alike.
  const Bible bible("T", "Test", {{66, 1, 1, "no such book"}, {0, 1, 1, "a"}, {255, 9, 9, "b"}});
  ASSERT_EQ(bible.verses().size(), 1u);
  EXPECT_EQ(bible.verses()[0].text, "a");
  EXPECT_EQ(lower_texts(bible), std::vector<std::string>{"a"});
}

TEST(BibleStore, ScatteredChapterNeverShowsOtherVerses) {
  // Genesis 1 appears twice, with Exodus 1 in between; Genesis 1 must hold only its own verses,
  // in file order, and Exodus 1 must stay whole.
  const Bible bible("T", "Test",
                    {{0, 1, 1, "g1"}, {0, 1, 2, "g2"}, {1, 1, 1, "e1"}, {1, 1, 2, "e2"},
                     {0, 1, 3, "g3"}, {0, 2, 1, "h1"}, {0, 1, 2, "g2 again"}});
  // Checks that each verse belongs to the chapter asked for while collecting the texts.
  const auto texts = [&](uint8_t book, uint16_t chapter) {
    std::vector<std::string> out;
    for (const Verse& v : chapter_verses(bible, book, chapter)) {
      EXPECT_EQ(v.book, book);
      EXPECT_EQ(v.chapter, chapter);
      out.push_back(v.text);
    }
    return out;
  };
  EXPECT_EQ(texts(0, 1), (std::vector<std::string>{"g1", "g2", "g3", "g2 again"}));
  EXPECT_EQ(texts(1, 1), (std::vector<std::string>{"e1", "e2"}));
  EXPECT_EQ(texts(0, 2), (std::vector<std::string>{"h1"}));
  // Each chapter is one unbroken range, in the order of its first appearance.
  using Range = std::optional<std::pair<size_t, size_t>>;
  // Ranges leave out their end: four Genesis 1 verses fill 0 to 3, so Exodus 1 starts at 4. The
  // repeated verse number 2 is kept as a verse of its own.
  EXPECT_EQ(bible.chapter_range(0, 1), (Range{{0, 4}}));
  EXPECT_EQ(bible.chapter_range(1, 1), (Range{{4, 6}}));
  EXPECT_EQ(bible.chapter_range(0, 2), (Range{{6, 7}}));
  // A chapter without verses gives nullopt, not an empty range.
  EXPECT_EQ(bible.chapter_range(0, 3), Range{});
  // Regrouping must move the lower-cased texts along with their verses. The texts are lower case
  // already, so the two must be equal.
  for (size_t i = 0; i < bible.verses().size(); ++i) {
    EXPECT_EQ(bible.lower_text(i), bible.verses()[i].text);
  }
}

}  // namespace
}  // namespace vesperine
