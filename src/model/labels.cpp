// Short texts that the panels show for backgrounds, ads and paths.
#include <string>
#include <string_view>
#include <vector>

#include "model/background.h"
#include "model/graphics.h"
#include "util/text.h"

namespace vesperine {

// Keeps the last real component, so "clips/intro.mp4/." gives "intro.mp4". A path that ends in
// ".." or has no names, such as "/", is shown whole.
std::string file_display_name(std::string_view path) {
  // Components as a path library sees them: empty steps and "." are not names.
  std::string_view last;
  bool has_name = false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      last = part;
      has_name = part != "..";
    }
    // When no slash is left, end is path.size(), so this steps past the size and ends the loop.
    start = end + 1;
  }
  return utf8_lossy(has_name ? last : path);
}

// Cuts at the first bar only: "a|b|c" gives "b|c", and a key without a bar is returned whole.
std::string source_key_label(std::string_view key) {
  const size_t bar = key.find('|');
  return std::string(bar == std::string_view::npos ? key : key.substr(bar + 1));
}

std::string Background::short_label() const {
  if (is<Color>()) return "Solid colour";
  if (is<Gradient>()) return "Gradient";
  if (const auto* image = get_if<Image>()) return file_display_name(image->path);
  if (const auto* video = get_if<Video>()) return file_display_name(video->path);
  // Whatever is left must be a Camera, since std::get throws for another alternative; a new kind
  // of background needs its own branch above, here and in label().
  return source_key_label(std::get<Camera>(value).id);
}

std::string Background::label() const {
  if (is<Color>()) return "Solid colour";
  if (is<Gradient>()) return "Gradient";
  if (const auto* image = get_if<Image>()) return "Picture: " + file_display_name(image->path);
  if (const auto* video = get_if<Video>()) return "Video: " + file_display_name(video->path);
  return "Camera: " + source_key_label(std::get<Camera>(value).id);
}

// A text ad shows its title unchanged, even when empty; the file kinds get a prefix.
std::string AdItem::label() const {
  if (const auto* text = get_if<Text>()) return text->title;
  if (const auto* image = get_if<Image>()) return "Picture: " + file_display_name(image->path);
  return "Video: " + file_display_name(std::get<Video>(value).path);
}

}  // namespace vesperine
