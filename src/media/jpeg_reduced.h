// Large JPEG photos decoded by FFmpeg at a half, a quarter or an eighth of their size (its JPEG
// decoder can leave out the finer detail) and shrunk there to the kept size, so a camera photo
// never exists whole in memory. Pictures not that much larger than the kept size never come here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/picture_cache.h"

namespace vesperine {

// How many times a JPEG of `width` x `height` can be halved while decoding (0 to 3) and still be
// at least `kept` on both sides.
int jpeg_halvings(uint32_t width, uint32_t height, PictureSize kept);

// The RGBA pixels of the JPEG at `path`, `kept` in size, decoded `halvings` times halved by the
// FFmpeg at `ffmpeg`. Nothing when FFmpeg cannot start, fails or gives a picture of another size.
std::optional<std::vector<uint8_t>> decode_jpeg_reduced(const std::string& ffmpeg,
                                                        const std::string& path, int halvings,
                                                        PictureSize kept);

}  // namespace vesperine
