// What one chapter of a Bible becomes on the slide strip: verse slides with their captions and
// labels, an optional range slide, and the slide to select. Also the texts that name a passage
// (captions, the deck title, Recent entries). Pure functions; the library's Bible tab turns the
// result into the current deck and puts slides on air.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bible/bible.h"
#include "model/slide.h"

namespace vesperine {

// At most this many verses share one slide, whatever the setting says.
inline constexpr uint64_t kMaxVersesPerSlide = 4;
// Recent passages kept, newest first.
inline constexpr size_t kMaxRecentReferences = 8;

struct PassageDeck {
  std::string title;              // "{book} {chapter} · {abbr}"
  std::vector<Slide> slides;
  std::optional<size_t> chosen;   // the slide holding the asked-for verse (or the range slide)
};

// The first Bible whose abbr is `translation`, else the first one; none for an empty list.
const Bible* selected_bible(const std::vector<Bible>& bibles, const std::string& translation);

// The slides of one chapter; none when the chapter has no verses in this Bible. With `verse`
// and `end` both given and at least two verses between them, a slide of the whole range comes
// first and is chosen. Then the whole chapter in slides of `verses_per_slide` verses (0 counts
// as 1, more than 4 as 4); without a range slide the one holding `verse` is chosen.
std::optional<PassageDeck> passage_deck(const Bible& bible, uint8_t book, uint16_t chapter,
                                        std::optional<uint16_t> verse, std::optional<uint16_t> end,
                                        uint64_t verses_per_slide);

// "{book} {chapter}:{a}" or, when b differs, "{book} {chapter}:{a}-{b}".
std::string passage_reference(uint8_t book, uint16_t chapter, uint16_t a, uint16_t b);

// The text kept in Recent for a shown passage: "{book} {chapter}:{verse}", with "-{end}" when
// end is above verse, or "{book} {chapter}" without a verse. It parses back to the passage.
std::string recent_reference(uint8_t book, uint16_t chapter, std::optional<uint16_t> verse,
                             std::optional<uint16_t> end);

// Puts `text` at the front of the Recent list, removing equal entries and keeping 8.
void remember_recent(std::vector<std::string>& recent, const std::string& text);

// The error shown when a chapter is missing: "{book} {chapter} isn't in this Bible".
std::string missing_chapter_message(uint8_t book, uint16_t chapter);

}  // namespace vesperine
