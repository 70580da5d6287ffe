// The built-in Bibles: inflating a gzip member and reading its tab-separated verse lines.
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "bible/bible.h"
#include "bible/number_field.h"

namespace vesperine {

namespace {

// The whole first gzip member as bytes. A damaged member gives what was inflated before the
// damage: the loader then simply has fewer verses.
std::string gunzip(std::span<const unsigned char> gz) {
  std::string out;
  if (gz.size() < 18) return out;
  // The member's last four bytes hold its size modulo 2^32: a good first guess for the buffer.
  const size_t n = gz.size();
  const uint32_t size_hint = static_cast<uint32_t>(gz[n - 4]) | static_cast<uint32_t>(gz[n - 3]) << 8 |
                             static_cast<uint32_t>(gz[n - 2]) << 16 |
                             static_cast<uint32_t>(gz[n - 1]) << 24;
  // Text shrinks to about a third; a damaged trailer must not make a huge buffer.
  out.resize(std::clamp<size_t>(size_hint, 64 * 1024, std::max<size_t>(64 * 1024, gz.size() * 8)));

  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return {};
  size_t in_pos = 0;
  size_t out_pos = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (out_pos == out.size()) out.resize(out.size() * 2);
    const size_t in_chunk = std::min<size_t>(gz.size() - in_pos, std::numeric_limits<uInt>::max());
    const size_t out_chunk = std::min<size_t>(out.size() - out_pos, std::numeric_limits<uInt>::max());
    zs.next_in = const_cast<Bytef*>(gz.data() + in_pos);
    zs.avail_in = static_cast<uInt>(in_chunk);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + out_pos);
    zs.avail_out = static_cast<uInt>(out_chunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    in_pos += in_chunk - zs.avail_in;
    out_pos += out_chunk - zs.avail_out;
    if (rc == Z_BUF_ERROR && zs.avail_out != 0) break;  // input ended early
    if (rc == Z_BUF_ERROR) rc = Z_OK;                    // needs more room
  }
  inflateEnd(&zs);
  out.resize(out_pos);
  return out;
}

// Splits off the text before the next tab; none when there is no tab.
std::optional<std::string_view> take_field(std::string_view& line) {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  const std::string_view field = line.substr(0, tab);
  line.remove_prefix(tab + 1);
  return field;
}

}  // namespace

std::vector<Verse> parse_builtin_lines(std::string_view text) {
  using bible_detail::parse_unsigned_field;
  std::vector<Verse> verses;
  verses.reserve(32000);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const auto book_field = take_field(line);
    const auto chapter_field = book_field ? take_field(line) : std::nullopt;
    const auto verse_field = chapter_field ? take_field(line) : std::nullopt;
    if (!verse_field) continue;
    // The book tables have 66 entries: a larger number is skipped like any other bad line.
    const auto book = parse_unsigned_field(*book_field, kBookCount - 1);
    const auto chapter = parse_unsigned_field(*chapter_field, 0xFFFF);
    const auto verse = parse_unsigned_field(*verse_field, 0xFFFF);
    if (!book || !chapter || !verse) continue;
    verses.push_back(Verse{static_cast<uint8_t>(*book), static_cast<uint16_t>(*chapter),
                           static_cast<uint16_t>(*verse), std::string(line)});
  }
  return verses;
}

Bible load_builtin_bible(std::string abbr, std::string name, std::span<const unsigned char> gz) {
  // Bible's constructor mends any invalid UTF-8 in the verse texts.
  return Bible(std::move(abbr), std::move(name), parse_builtin_lines(gunzip(gz)));
}

}  // namespace vesperine
