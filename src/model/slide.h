// One slide of a deck, and the picture or video that a media slide shows.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "model/enums.h"

namespace vesperine {

// The picture or video of a slide of kind Media.
struct MediaRef {
  struct Image {
    std::string path;
    friend bool operator==(const Image&, const Image&) = default;
  };
  struct Video {
    std::string path;
    bool sound = false;    // play the video's sound
    bool looping = false;  // restart at its end
    friend bool operator==(const Video&, const Video&) = default;
  };

  std::variant<Image, Video> value;

  static MediaRef image(std::string path) { return {Image{std::move(path)}}; }
  static MediaRef video(std::string path, bool sound, bool looping) {
    return {Video{std::move(path), sound, looping}};
  }

  template <class T>
  bool is() const { return std::holds_alternative<T>(value); }
  template <class T>
  const T* get_if() const { return std::get_if<T>(&value); }
  template <class T>
  T* get_if() { return std::get_if<T>(&value); }

  // Same variant with equal data.
  friend bool operator==(const MediaRef&, const MediaRef&) = default;
};

struct Slide {
  SlideKind kind = SlideKind::Scripture;
  std::string text;                // lines separated by a line feed
  std::string caption;             // small reference line
  std::optional<MediaRef> media;  // none for text slides
  std::string label;               // short name on the slide's card; may be empty

  friend bool operator==(const Slide&, const Slide&) = default;
};

}  // namespace vesperine
