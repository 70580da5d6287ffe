/*
 * Turns a picture file into RGBA no larger than the kept size. load_picture_file first offers a
 * large JPEG to FFmpeg if it was given a path to it; otherwise, or when that fails, the leading
 * bytes choose the WebP, TIFF or stb decoder. Each decoder reads the declared size and asks
 * picture_size_refused before it allocates pixels. WebP comes back already at the kept size and
 * the other two at full size, so the last step resizes only when fit_picture_size gives a
 * different size.
 */
#include <stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>

#include "media/jpeg_reduced.h"
#include "media/picture_cache.h"
#include "util/regular_file.h"
#include "util/resize_rgba.h"

namespace vesperine {

namespace {

struct Raw {
  // Holds width * height * 4 bytes with no padding between rows; the resize and the finished
  // Picture rely on that.
  std::vector<uint8_t> pixels;  // RGBA
  uint32_t width = 0;
  uint32_t height = 0;
};

// Larger files are not pictures the cache keeps anyway.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

using Bytes = std::span<const uint8_t>;

// Decoded straight at the kept size: the library scales while it decodes, so a large photo
// never exists whole in memory.
std::optional<Raw> decode_webp(Bytes bytes) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) ||
      WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) {
    return std::nullopt;
  }
  const int w = config.input.width, h = config.input.height;
  // The signs are checked first because picture_size_refused takes unsigned values, where a
  // negative side would turn into a huge one.
  if (w <= 0 || h <= 0 || picture_size_refused(w, h, bytes.size())) return std::nullopt;
  const PictureSize fit = fit_picture_size(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  Raw raw;
  raw.width = fit.width;
  raw.height = fit.height;
  raw.pixels.resize(size_t{raw.width} * raw.height * 4);
  if (fit.width != static_cast<uint32_t>(w) || fit.height != static_cast<uint32_t>(h)) {
    config.options.use_scaling = 1;
    config.options.scaled_width = static_cast<int>(fit.width);
    config.options.scaled_height = static_cast<int>(fit.height);
  }
  config.output.colorspace = MODE_RGBA;
  // The decoder writes straight into raw.pixels, so the vector must keep its size until WebPDecode
  // returns. WebPFreeDecBuffer leaves external memory alone, which makes it fine to call before
  // raw is returned.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = raw.pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(raw.width * 4);
  config.output.u.RGBA.size = raw.pixels.size();
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return std::nullopt;
  return raw;
}

// libtiff reads the bytes already in memory, so the file is opened once, by the caller.
struct TiffMemory {
  Bytes bytes;
  // May lie past the end after a seek; tiff_read then returns 0.
  uint64_t pos = 0;
};

// Copies what is left when less than `size` remains: with 100 bytes in all and pos at 90, a
// request for 20 copies 10 and leaves pos at 100.
tmsize_t tiff_read(thandle_t handle, void* out, tmsize_t size) {
  auto* m = static_cast<TiffMemory*>(handle);
  const uint64_t total = m->bytes.size();
  if (size < 0 || m->pos >= total) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), total - m->pos);
  std::memcpy(out, m->bytes.data() + m->pos, n);
  m->pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }

// The offset is unsigned, so a step backwards arrives as a wrapped value and the addition wraps it
// back: pos 100 with an offset of -4 gives 96.
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<TiffMemory*>(handle);
  const uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->bytes.size() : 0;
  m->pos = base + offset;
  return m->pos;
}

// Nothing to release: the bytes belong to the caller of decode_tiff.
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffMemory*>(handle)->bytes.size(); }
// Zero tells libtiff that no mapping is available, so it goes through tiff_read and tiff_seek.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

std::optional<Raw> decode_tiff(Bytes bytes) {
  // libtiff reports through process-wide handlers; the cache reports nothing, so they stay quiet.
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
  });
  TiffMemory memory{bytes};
  // The handle keeps a pointer to `memory`, a local, so it must be closed before this function
  // returns.
  TIFF* tif = TIFFClientOpen("picture", "rm", &memory, tiff_read, tiff_write, tiff_seek, tiff_close,
                             tiff_size, tiff_map, tiff_unmap);
  if (tif == nullptr) return std::nullopt;
  uint32_t w = 0, h = 0;
  uint16_t extra_count = 0;
  uint16_t* extra_kinds = nullptr;
  // libtiff hands out alpha multiplied into the colours; pictures here keep them apart.
  const bool has_alpha =
      TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds) && extra_count > 0 &&
      (extra_kinds[0] == EXTRASAMPLE_ASSOCALPHA || extra_kinds[0] == EXTRASAMPLE_UNASSALPHA);
  std::optional<Raw> result;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) &&
      !picture_size_refused(w, h, bytes.size())) {
    // The reader stops at the first damaged strip instead of going on through a picture that
    // fails anyway.
    const size_t count = size_t{w} * h;
    // The raster and the RGBA copy below exist together. At the limit of 64,000,000 pixels each
    // takes 256 MB.
    std::vector<uint32_t> raster(count);
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1)) {
      Raw raw;
      raw.width = w;
      raw.height = h;
      raw.pixels.resize(count * 4);
      for (size_t i = 0; i < count; ++i) {
        const uint32_t p = raster[i];
        raw.pixels[i * 4 + 0] = static_cast<uint8_t>(TIFFGetR(p));
        raw.pixels[i * 4 + 1] = static_cast<uint8_t>(TIFFGetG(p));
        raw.pixels[i * 4 + 2] = static_cast<uint8_t>(TIFFGetB(p));
        raw.pixels[i * 4 + 3] = static_cast<uint8_t>(TIFFGetA(p));
        const unsigned a = raw.pixels[i * 4 + 3];
        // Zero alpha would divide by zero, and at 255 the colours are already unchanged.
        if (has_alpha && a != 0 && a != 255) {
          for (size_t c = 0; c < 3; ++c) {
            // Divides the alpha back out, with a / 2 added to round to nearest: a stored 64 at
            // alpha 128 gives (16320 + 64) / 128 = 128. A colour stored above its alpha would pass
            // 255, hence the cap on the next line.
            const unsigned v = (raw.pixels[i * 4 + c] * 255u + a / 2) / a;
            raw.pixels[i * 4 + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
          }
        }
      }
      result = std::move(raw);
    }
  }
  // Reached after success and failure alike, since failures above only leave `result` empty
  // instead of returning.
  TIFFClose(tif);
  return result;
}

std::optional<Raw> decode_stb(Bytes bytes) {
  // stb takes the length as an int.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Reads only the header, so a refused size costs no decoding.
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels) ||
      picture_size_refused(w, h, bytes.size())) {
    return std::nullopt;
  }
  // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count
  // and must not be used to size the copy.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
  if (data == nullptr) return std::nullopt;
  Raw raw;
  raw.width = static_cast<uint32_t>(w);
  raw.height = static_cast<uint32_t>(h);
  raw.pixels.assign(data, data + size_t{raw.width} * raw.height * 4);
  stbi_image_free(data);
  return raw;
}

bool is_webp(Bytes b) {
  // Bytes 4 to 7 hold the RIFF length, which differs from file to file, so they are skipped.
  return b.size() >= 12 && std::equal(b.begin(), b.begin() + 4, "RIFF") &&
         std::equal(b.begin() + 8, b.begin() + 12, "WEBP");
}

bool is_jpeg(Bytes b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// A JPEG much larger than the kept size can be halved while FFmpeg decodes it; every other
// picture (halvings 0) is decoded whole by the libraries here.
struct ReducedJpeg {
  int halvings = 0;
  PictureSize size;  // the kept size
};

// Works from the header alone. Every early return leaves halvings at 0, which sends the file down
// the ordinary decoding path.
ReducedJpeg plan_reduced_jpeg(Bytes bytes) {
  if (!is_jpeg(bytes) || bytes.size() > static_cast<size_t>(INT32_MAX)) return {};
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) ||
      picture_size_refused(w, h, bytes.size())) {
    return {};
  }
  const auto width = static_cast<uint32_t>(w), height = static_cast<uint32_t>(h);
  const PictureSize size = fit_picture_size(width, height);
  return {jpeg_halvings(width, height, size), size};
}

bool is_tiff(Bytes b) {
  // The two byte orders of the number 42 that marks a classic TIFF. BigTIFF carries 43, so it does
  // not match.
  return b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

}  // namespace

bool picture_size_refused(uint64_t width, uint64_t height, uint64_t file_bytes) {
  if (width == 0 || height == 0) return true;
  // Cannot overflow as long as both sides fit in 32 bits.
  const uint64_t pixels = width * height;
  if (pixels > kPictureMaxSourcePixels) return true;
  const bool larger_than_kept = width > kPictureMaxWidth || height > kPictureMaxHeight;
  // The division rounds down: 8000x8000 is 64,000,000 pixels, which gives 976, so a file of 975
  // bytes is refused and one of 976 passes.
  return larger_than_kept && pixels / kPictureMaxPixelsPerByte > file_bytes;
}

PictureSize fit_picture_size(uint32_t width, uint32_t height) {
  if (width <= kPictureMaxWidth && height <= kPictureMaxHeight) return {width, height};
  // The tighter side decides: 6000x4000 has ratios of 0.427 and 0.4, so it becomes 2400x1600.
  const double scale = std::min(static_cast<double>(kPictureMaxWidth) / width,
                                static_cast<double>(kPictureMaxHeight) / height);
  auto side = [&](uint32_t v, uint32_t limit) {
    // The lower bound keeps a very thin picture from vanishing: 10000x1 scales its height to
    // 0.256, which rounds to 0 and is raised to 1.
    return std::clamp<uint32_t>(static_cast<uint32_t>(std::lround(v * scale)), 1, limit);
  };
  return {side(width, kPictureMaxWidth), side(height, kPictureMaxHeight)};
}

PicturePtr load_picture_file(const std::string& path, const std::string& ffmpeg) {
  // The format is told by the file's first bytes, so a misnamed file still opens.
  ReadRegularFile read = read_regular_file(path, kMaxFileBytes);
  if (read.problem != OutsideFileProblem::None || read.bytes.empty()) return nullptr;
  // Builds the view anew at each call, because read.bytes is emptied and refilled below and an
  // older view would dangle.
  const auto as_bytes = [&] {
    return Bytes(reinterpret_cast<const uint8_t*>(read.bytes.data()), read.bytes.size());
  };
  if (const ReducedJpeg plan = ffmpeg.empty() ? ReducedJpeg{} : plan_reduced_jpeg(as_bytes());
      plan.halvings > 0) {
    const PictureSize size = plan.size;
    // Swapping with an empty string gives the memory back during the FFmpeg run; clear() would
    // keep the capacity.
    std::string().swap(read.bytes);  // FFmpeg reads the file itself
    if (auto pixels = decode_jpeg_reduced(ffmpeg, path, plan.halvings, size)) {
      auto picture = std::make_shared<Picture>();
      picture->pixels = std::move(*pixels);
      picture->width = size.width;
      picture->height = size.height;
      return picture;
    }
    read = read_regular_file(path, kMaxFileBytes);  // as any other picture, then
    // Checked again because the file may have changed or gone since the first read.
    if (read.problem != OutsideFileProblem::None || read.bytes.empty()) return nullptr;
  }
  const Bytes bytes = as_bytes();
  // stb comes last as the fallback for every file without a WebP or TIFF signature, including
  // JPEGs that FFmpeg did not deliver.
  std::optional<Raw> raw = is_webp(bytes)   ? decode_webp(bytes)
                           : is_tiff(bytes) ? decode_tiff(bytes)
                                            : decode_stb(bytes);
  if (!raw) return nullptr;
  auto picture = std::make_shared<Picture>();
  const PictureSize size = fit_picture_size(raw->width, raw->height);
  if (size.width == raw->width && size.height == raw->height) {
    picture->pixels = std::move(raw->pixels);
  } else {
    picture->pixels.resize(size_t{size.width} * size.height * 4);
    if (!resize_rgba(raw->pixels.data(), raw->width, raw->height, picture->pixels.data(),
                     size.width, size.height)) {
      return nullptr;
    }
  }
  picture->width = size.width;
  picture->height = size.height;
  return picture;
}

}  // namespace vesperine
