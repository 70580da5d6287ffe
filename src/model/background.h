// What fills an output behind the slide, and what a picture-in-picture shows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "model/color.h"

namespace vesperine {

struct Background {
  struct Color {
    Rgb color;
    friend bool operator==(const Color&, const Color&) = default;
  };
  struct Gradient {
    Rgb c0;  // first colour
    Rgb c1;  // second colour
    friend bool operator==(const Gradient&, const Gradient&) = default;
  };
  struct Image {
    std::string path;
    friend bool operator==(const Image&, const Image&) = default;
  };
  struct Video {
    std::string path;
    friend bool operator==(const Video&, const Video&) = default;
  };
  // A capture device id, without the "c:" source-key prefix (drawing adds it).
  struct Camera {
    std::string id;
    friend bool operator==(const Camera&, const Camera&) = default;
  };

  std::variant<Color, Gradient, Image, Video, Camera> value;

  static Background color(Rgb c) { return {Color{c}}; }
  static Background gradient(Rgb c0, Rgb c1) { return {Gradient{c0, c1}}; }
  static Background image(std::string path) { return {Image{std::move(path)}}; }
  static Background video(std::string path) { return {Video{std::move(path)}}; }
  static Background camera(std::string id) { return {Camera{std::move(id)}}; }

  template <class T>
  bool is() const { return std::holds_alternative<T>(value); }
  template <class T>
  const T* get_if() const { return std::get_if<T>(&value); }
  template <class T>
  T* get_if() { return std::get_if<T>(&value); }

  // "Solid colour", "Gradient", the file name, or the camera's label.
  std::string short_label() const;
  // "Solid colour", "Gradient", "Picture: {}", "Video: {}" or "Camera: {}".
  std::string label() const;

  // Same variant with equal data; texts compare byte for byte.
  friend bool operator==(const Background&, const Background&) = default;
};

// The default background of both outputs: the gradient (28,32,58) to (92,52,74).
inline Background default_background() {
  return Background::gradient(kDefaultGradientTop, kDefaultGradientBottom);
}

// Last component of a path (file name with extension), invalid UTF-8 replaced; the whole
// text when the path has no file name (the root, or a path ending in "..").
std::string file_display_name(std::string_view path);

// The part of a source key after the first "|", or the whole key when it has none.
std::string source_key_label(std::string_view key);

}  // namespace vesperine
