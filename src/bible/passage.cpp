/*
 * Cuts one chapter of a Bible into Scripture slides and builds the strings that name a passage.
 * passage_deck fetches the chapter's verses once, puts a range slide in front when one is asked
 * for, then walks the whole chapter in chunks. Both kinds of slide go through verse_slide, so
 * their text and captions are formed alike. Nothing here keeps state between calls; the Recent
 * list belongs to the caller.
 */
#include "bible/passage.h"

#include <fmt/format.h>

#include <algorithm>

namespace vesperine {

namespace {

std::string joined_texts(std::span<const Verse> verses) {
  std::string text;
  for (const Verse& v : verses) {
    if (!text.empty()) text.push_back(' ');
    text += v.text;
  }
  return text;
}

std::string chapter_name(uint8_t book, uint16_t chapter) {
  return fmt::format("{} {}", book_name(book), chapter);
}

Slide verse_slide(std::span<const Verse> verses, const std::string& reference, const std::string& abbr,
                  std::string label) {
  Slide slide;
  slide.kind = SlideKind::Scripture;
  slide.text = joined_texts(verses);
  slide.caption = fmt::format("{} {}", reference, abbr);
  slide.label = std::move(label);
  return slide;
}

}  // namespace

// The result points into `bibles`, so it is valid only until that vector changes.
const Bible* selected_bible(const std::vector<Bible>& bibles, const std::string& translation) {
  for (const Bible& bible : bibles) {
    if (bible.abbr() == translation) return &bible;
  }
  return bibles.empty() ? nullptr : &bibles.front();
}

std::string passage_reference(uint8_t book, uint16_t chapter, uint16_t a, uint16_t b) {
  if (a == b) return fmt::format("{} {}:{}", book_name(book), chapter, a);
  return fmt::format("{} {}:{}-{}", book_name(book), chapter, a, b);
}

std::optional<PassageDeck> passage_deck(const Bible& bible, uint8_t book, uint16_t chapter,
                                        std::optional<uint16_t> verse, std::optional<uint16_t> end,
                                        uint64_t verses_per_slide) {
  const std::span<const Verse> verses = chapter_verses(bible, book, chapter);
  if (verses.empty()) return std::nullopt;

  PassageDeck deck;
  deck.title = fmt::format("{} {} \u00B7 {}", book_name(book), chapter, bible.abbr());

  if (verse && end) {
    std::vector<Verse> range;
    for (const Verse& v : verses) {
      if (v.verse >= *verse && v.verse <= *end) range.push_back(v);
    }
    // With fewer than two verses found, `chosen` stays empty and the loop below selects the slide
    // holding the asked-for verse.
    if (range.size() >= 2) {
      const uint16_t a = *verse;
      // The last verse found, not the one asked for: 16 to 99 in a chapter of 36 verses reads
      // 16-36.
      const uint16_t b = range.back().verse;
      deck.slides.push_back(verse_slide(range, passage_reference(book, chapter, a, b), bible.abbr(),
                                        fmt::format("{}\u2013{} together", a, b)));
      deck.chosen = 0;
    }
  }

  // A step of 0 would keep the loop below from ever advancing.
  const size_t per_slide =
      static_cast<size_t>(verses_per_slide == 0 ? 1 : std::min(verses_per_slide, kMaxVersesPerSlide));
  // Ten verses at four a slide give chunks of 4, 4 and 2.
  for (size_t first = 0; first < verses.size(); first += per_slide) {
    const std::span<const Verse> chunk = verses.subspan(first, std::min(per_slide, verses.size() - first));
    const uint16_t a = chunk.front().verse;
    const uint16_t b = chunk.back().verse;
    std::string label = a == b ? fmt::format("Verse {}", a) : fmt::format("Verses {}\u2013{}", a, b);
    // A range slide chosen above keeps the selection. The index is read before the push, so it is
    // that of the slide being added.
    if (verse && !deck.chosen && a <= *verse && *verse <= b) deck.chosen = deck.slides.size();
    deck.slides.push_back(
        verse_slide(chunk, passage_reference(book, chapter, a, b), bible.abbr(), std::move(label)));
  }
  return deck;
}

std::string recent_reference(uint8_t book, uint16_t chapter, std::optional<uint16_t> verse,
                             std::optional<uint16_t> end) {
  if (!verse) return chapter_name(book, chapter);
  // An end at or below the verse is dropped: verse 16 with end 12 gives just 16.
  const uint16_t last = (end && *end > *verse) ? *end : *verse;
  return passage_reference(book, chapter, *verse, last);
}

void remember_recent(std::vector<std::string>& recent, const std::string& text) {
  // Erasing first moves a repeated passage to the front instead of listing it twice. `text` must
  // not refer to an element of `recent`, since the erase shifts those.
  std::erase(recent, text);
  recent.insert(recent.begin(), text);
  if (recent.size() > kMaxRecentReferences) recent.resize(kMaxRecentReferences);
}

std::string missing_chapter_message(uint8_t book, uint16_t chapter) {
  return fmt::format("{} {} isn't in this Bible", book_name(book), chapter);
}

}  // namespace vesperine
