// What the operator prepares for services: songs and other text decks, people for the lower
// third, media files, break music and a caption script. Records are identified by position.
#pragma once

#include <string>
#include <vector>

#include "model/enums.h"
#include "model/slide.h"

namespace vesperine {

// One song or other text deck. `lyrics` holds its slides separated by a blank line; a slide
// may begin with a label line in square brackets, such as "[Verse 1]".
struct Song {
  std::string title;
  std::string author;  // may be empty
  std::string lyrics;
  SlideKind kind = SlideKind::Lyrics;  // kind of every slide made from it

  friend bool operator==(const Song&, const Song&) = default;
};

// A person offered for the lower third.
struct Person {
  std::string name;
  std::string title;  // role

  friend bool operator==(const Person&, const Person&) = default;
};

// A file the operator added to the library.
struct MediaFile {
  std::string path;
  MediaKind kind = MediaKind::Image;

  friend bool operator==(const MediaFile&, const MediaFile&) = default;
};

// Library{} is the empty library (what a file without "library" reads as).
struct Library {
  std::vector<Song> songs;
  std::vector<Person> people;
  std::vector<MediaFile> media;  // in the order added
  std::vector<std::string> playlist;  // break-music paths, in play order
  std::string caption_script;         // prepared captions, one per line

  // The starter content of a fresh start: four decks, three people, a caption script.
  static Library starter();

  friend bool operator==(const Library&, const Library&) = default;
};

// The slides a song shows, in lyrics order. No side effects.
std::vector<Slide> song_to_slides(const Song& song);

}  // namespace vesperine
