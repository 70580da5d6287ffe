#include "media/jpeg_reduced.h"

#include "util/subprocess.h"

namespace vesperine {
namespace {

// A picture takes well under a second; a path swapped for a FIFO since it was checked must not
// hold the loader.
constexpr double kDecodeTimeoutSeconds = 30.0;

uint32_t halved(uint32_t side, int halvings) {
  return (side + (uint32_t{1} << halvings) - 1) >> halvings;  // FFmpeg rounds up
}

}  // namespace

int jpeg_halvings(uint32_t width, uint32_t height, PictureSize kept) {
  int halvings = 0;
  while (halvings < 3 && halved(width, halvings + 1) >= kept.width &&
         halved(height, halvings + 1) >= kept.height) {
    ++halvings;
  }
  return halvings;
}

std::optional<std::vector<uint8_t>> decode_jpeg_reduced(const std::string& ffmpeg,
                                                        const std::string& path, int halvings,
                                                        PictureSize kept) {
  const std::string scale = "scale=" + std::to_string(kept.width) + ":" +
                            std::to_string(kept.height) + ":flags=area";
  // "file:" keeps a name such as "Easter: choir.jpg" a file name rather than a protocol.
  auto run = run_and_capture({ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin",
                              "-lowres", std::to_string(halvings), "-f", "jpeg_pipe", "-i",
                              "file:" + path, "-frames:v", "1", "-vf", scale, "-f", "rawvideo",
                              "-pix_fmt", "rgba", "pipe:1"},
                             kDecodeTimeoutSeconds);
  if (!run || !run->status.success() ||
      run->out.size() != size_t{kept.width} * kept.height * 4) {
    return std::nullopt;
  }
  return std::vector<uint8_t>(run->out.begin(), run->out.end());
}

}  // namespace vesperine
