// Still pictures decoded once, off the drawing threads, and kept as RGBA.
// Threads: get_picture is called by the compositor and the UI; it only looks up and queues.
// Decoding runs on at most kPictureLoaderThreads "picture-load" threads, which take the cache's
// lock once at the end of each picture. Pictures are shared read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesperine {

// A decoded picture: RGBA, 8 bits a channel, width*height*4 bytes, rows top to bottom.
struct Picture {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};
using PicturePtr = std::shared_ptr<const Picture>;

// Pictures larger than this are shrunk to fit, keeping their aspect ratio.
inline constexpr uint32_t kPictureMaxWidth = 2560;
inline constexpr uint32_t kPictureMaxHeight = 1600;
// Eviction: when a new path arrives while this many entries exist, up to kPictureEvictBatch
// decoded entries unused for more than kPictureStaleSeconds are dropped first.
inline constexpr size_t kPictureSoftEntries = 32;
inline constexpr size_t kPictureEvictBatch = 16;
inline constexpr double kPictureStaleSeconds = 5.0;
// Hard bounds: decoded bytes kept (least recently used dropped beyond it, however fresh),
// decoder threads, and the largest source picture decoded at all (larger files count as failed).
inline constexpr size_t kPictureMaxBytes = size_t{512} << 20;
inline constexpr unsigned kPictureLoaderThreads = 2;
inline constexpr uint64_t kPictureMaxSourcePixels = uint64_t{100} * 1000 * 1000;

struct PictureLookup {
  bool decoded = false;  // false while pending (the loader has not finished)
  PicturePtr picture;    // null when pending or when the file could not be read or decoded
};

class PictureCache {
 public:
  // `clock` (seconds) is for tests; null means now_s().
  explicit PictureCache(std::function<double()> clock = nullptr);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // (false, null) while pending: a first request queues the file for decoding. Afterwards
  // (true, picture), or (true, null) when it failed. Refreshes the entry's last use.
  PictureLookup get_picture(const std::string& path);

  size_t entry_count() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};
// The size a picture is kept at: its own, or shrunk to fit 2560x1600 keeping its proportions.
PictureSize fit_picture_size(uint32_t width, uint32_t height);

// Decodes a picture file (PNG, JPEG, GIF, BMP, WebP, TIFF), shrunk to fit 2560x1600, as RGBA.
// Null when it cannot be read or decoded. Runs on the calling thread.
PicturePtr load_picture_file(const std::string& path);

}  // namespace vesperine
