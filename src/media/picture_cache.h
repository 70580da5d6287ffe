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

#include "util/shared_value.h"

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
// decoder threads, and the largest source picture decoded at all (larger files count as failed:
// every camera photo up to 61 megapixels fits, a 10000x10000 canvas does not).
inline constexpr size_t kPictureMaxBytes = size_t{512} << 20;
inline constexpr unsigned kPictureLoaderThreads = 2;
inline constexpr uint64_t kPictureMaxSourcePixels = uint64_t{64} * 1000 * 1000;
// A file that declares a picture larger than the kept size must hold at least one byte per this
// many declared pixels. A few dozen bytes can declare a canvas that takes seconds and hundreds of
// megabytes to decode; encoders write even a one-colour canvas at about 25,000 pixels a byte
// (lossless WebP), and deflate in PNG and TIFF stops near one byte per 8,000.
inline constexpr uint64_t kPictureMaxPixelsPerByte = 65536;

struct PictureLookup {
  bool decoded = false;  // false while pending (the loader has not finished)
  PicturePtr picture;    // null when pending or when the file could not be read or decoded
};

class PictureCache {
 public:
  // `clock` (seconds) is for tests; null means now_s(). With `ffmpeg`, large JPEG photos are
  // decoded by it at a reduced scale.
  explicit PictureCache(std::function<double()> clock = nullptr, FfmpegPathHandle ffmpeg = nullptr);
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

// Whether a picture of the declared size, in a file of `file_bytes` bytes, is refused before
// any decoding: an empty or too large size, or far too few bytes for its size.
bool picture_size_refused(uint64_t width, uint64_t height, uint64_t file_bytes);

// Decodes a picture file (PNG, JPEG, GIF, BMP, WebP, TIFF), shrunk to fit 2560x1600, as RGBA.
// Null when it cannot be read or decoded. Only plain files are read: a FIFO or a device is
// refused at once, never waited on. WebP pictures are decoded straight at the kept size, and
// with `ffmpeg` (a path; empty for none) JPEGs of at least twice the kept size are decoded by it
// at a reduced scale. Runs on the calling thread.
PicturePtr load_picture_file(const std::string& path, const std::string& ffmpeg = {});

}  // namespace vesperine
