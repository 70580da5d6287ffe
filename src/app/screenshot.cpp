/*
 * Checks an RGBA picture, makes it opaque, creates the target's folder and hands the pixels to the
 * encoder its extension selects. Failures come back as an Error with a message for the operator.
 */
#include "app/screenshot.h"

#include <stb_image_write.h>

#include <filesystem>

#include "util/text.h"

namespace vesperine {

Status write_screenshot(const std::string& path, ScreenImage image) {
  // The encoders read width × height × 4 bytes unchecked, so a 2 × 2 picture must hold exactly 16.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return Error{"The window picture was empty."};
  }
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) {
    // A folder that can't be made is not reported here: the encoder then fails to open the file
    // and returns 0.
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
  }
  const std::string ext = to_lower(target.extension().string());
  const int w = image.width, h = image.height;
  int ok = 0;
  if (ext == ".png") {
    ok = stbi_write_png(path.c_str(), w, h, 4, image.rgba.data(), w * 4);
  } else if (ext == ".bmp") {
    ok = stbi_write_bmp(path.c_str(), w, h, 4, image.rgba.data());
  } else if (ext == ".tga") {
    ok = stbi_write_tga(path.c_str(), w, h, 4, image.rgba.data());
  } else if (ext == ".jpg" || ext == ".jpeg") {
    ok = stbi_write_jpg(path.c_str(), w, h, 4, image.rgba.data(), 92);
  } else {
    return Error{"The picture's file name must end in .png, .jpg, .bmp or .tga."};
  }
  if (!ok) return Error{"Could not write the picture to " + path + "."};
  return {};
}

}  // namespace vesperine
