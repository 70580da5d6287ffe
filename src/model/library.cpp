/*
 * Turns the text of a song or other deck into slides and supplies the starter library.
 * song_to_slides() cuts the lyrics at blank lines, trims each piece and hands those that aren't
 * empty to chunk_to_slide(), which takes off an optional label line and joins the rest. Both work
 * on views into the song's own text, so the song must stay unchanged during the call. The starter
 * decks are written in the same notation and go through the same splitting.
 */
#include "model/library.h"

#include <string_view>

#include "model/graphics.h"
#include "util/text.h"

namespace vesperine {
namespace {

// Expects a chunk that is not empty, as song_to_slides() passes it. `lines` gets at least one
// entry in any case, so lines.front() below is valid.
Slide chunk_to_slide(std::string_view chunk, const Song& song) {
  // Lines at each line feed; a carriage return right before a line feed goes with it.
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t end = chunk.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(chunk.substr(start));
      break;
    }
    std::string_view line = chunk.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }

  Slide slide;
  slide.kind = song.kind;
  size_t first_text_line = 0;
  const std::string_view head = trim(lines.front());
  // Only the first line can be a label, and it needs both brackets: "[Verse 1]" gives the label
  // "Verse 1", while "[softly] Amazing" stays text.
  if (!head.empty() && head.front() == '[' && head.back() == ']') {
    std::string_view label = head;
    while (!label.empty() && (label.front() == '[' || label.front() == ']')) label.remove_prefix(1);
    while (!label.empty() && (label.back() == '[' || label.back() == ']')) label.remove_suffix(1);
    slide.label = std::string(label);
    first_text_line = 1;
  }
  // Line feeds go between lines, not after the last one. A chunk that is only a label makes a
  // slide with empty text.
  for (size_t i = first_text_line; i < lines.size(); ++i) {
    if (i > first_text_line) slide.text.push_back('\n');
    slide.text.append(lines[i]);
  }
  if (song.kind == SlideKind::Lyrics) {
    slide.caption = song.author.empty() ? song.title : song.title + " \u00B7 " + song.author;
  }
  return slide;
}

}  // namespace

std::vector<Slide> song_to_slides(const Song& song) {
  std::vector<Slide> slides;
  const std::string_view lyrics = song.lyrics;
  size_t start = 0;
  // For "A\n\nB" the first pass finds end 1 and takes "A"; the second starts at 3, finds no
  // separator and takes "B" up to the size, 4. The next start, 6, ends the loop.
  while (start <= lyrics.size()) {
    size_t end = lyrics.find("\n\n", start);
    if (end == std::string_view::npos) end = lyrics.size();
    const std::string_view chunk = trim(lyrics.substr(start, end - start));
    // Extra blank lines leave empty pieces, which are dropped here; empty lyrics therefore give no
    // slides.
    if (!chunk.empty()) slides.push_back(chunk_to_slide(chunk, song));
    start = end + 2;
  }
  return slides;
}

Library Library::starter() {
  Library library;
  // Fields are set by position: title, author, lyrics, kind. The lone "\n" literals make the blank
  // lines that separate slides; without one, two verses would merge and the second label would
  // show as text. The decks give 4, 2, 4 and 4 slides.
  library.songs = {
      Song{"Amazing Grace", "John Newton",
           "[Verse 1]\n"
           "Amazing grace! How sweet the sound\n"
           "That saved a wretch like me!\n"
           "I once was lost, but now am found;\n"
           "Was blind, but now I see.\n"
           "\n"
           "[Verse 2]\n"
           "'Twas grace that taught my heart to fear,\n"
           "And grace my fears relieved;\n"
           "How precious did that grace appear\n"
           "The hour I first believed.\n"
           "\n"
           "[Verse 3]\n"
           "Through many dangers, toils and snares,\n"
           "I have already come;\n"
           "'Tis grace hath brought me safe thus far,\n"
           "And grace will lead me home.\n"
           "\n"
           "[Verse 4]\n"
           "When we've been there ten thousand years,\n"
           "Bright shining as the sun,\n"
           "We've no less days to sing God's praise\n"
           "Than when we'd first begun.",
           SlideKind::Lyrics},
      Song{"Holy, Holy, Holy", "Reginald Heber",
           "[Verse 1]\n"
           "Holy, holy, holy! Lord God Almighty!\n"
           "Early in the morning our song shall rise to Thee;\n"
           "Holy, holy, holy, merciful and mighty!\n"
           "God in three Persons, blessed Trinity!\n"
           "\n"
           "[Verse 2]\n"
           "Holy, holy, holy! All the saints adore Thee,\n"
           "Casting down their golden crowns around the glassy sea;\n"
           "Cherubim and seraphim falling down before Thee,\n"
           "Who wert, and art, and evermore shalt be.",
           SlideKind::Lyrics},
      Song{"This week at church", "",
           "[Welcome]\n"
           "Welcome home!\n"
           "We're glad you're here today.\n"
           "\n"
           "[Prayer]\n"
           "Prayer meeting\n"
           "Wednesday, 6:30 pm in the chapel\n"
           "\n"
           "[Giving]\n"
           "Give online\n"
           "Scan the code at the welcome desk\n"
           "\n"
           "[Next Sunday]\n"
           "Baptism Sunday\n"
           "Sign up at the info desk",
           SlideKind::Announcement},
      Song{"Sermon titles", "",
           "[Series]\n"
           "Walking in Faith\n"
           "Part 3: Trust in the storm\n"
           "\n"
           "[Point 1]\n"
           "Faith listens\n"
           "\n"
           "[Point 2]\n"
           "Faith steps out\n"
           "\n"
           "[Point 3]\n"
           "Faith rests",
           SlideKind::Title},
  };
  library.people = {
      Person{kSamplePastorName, "Lead Pastor"},
      Person{"Grace Okafor", "Worship Leader"},
      Person{"Tom Lindqvist", "Announcements"},
  };
  // One prepared caption per line, with no line feed after the last. Media and playlist are left
  // empty.
  library.caption_script =
      "Good morning and welcome to our service.\n"
      "Please open your Bibles to John chapter 3.\n"
      "Let us pray together.";
  return library;
}

}  // namespace vesperine
