/*
 * Writes small PNG, WebP and TIFF files, and broken or crafted ones, into a temporary folder and
 * checks what the picture loader and its cache make of them. Cache tests call get_picture, which
 * answers at once, and poll until the lookup says decoded; a decoded lookup without a picture
 * means the load failed. Loader tests call load_picture_file or the size rules directly, without
 * the cache. Expiry tests pass in a clock they move by hand, so every wait for loads must finish
 * before the time is changed.
 */
#include "media/picture_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "support/crafted_pictures.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

using test::TempDir;

// Pixel (x, y) of the test pictures: a gradient with a fixed alpha.
std::vector<uint8_t> gradient(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      // The casts wrap past 255, so at x = 37 red is 259 - 256 = 3. Alpha stays below 255 so that
      // a reader which drops alpha or leaves colours multiplied by it gives different bytes.
      p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 5), p[2] = uint8_t(x + y), p[3] = 200;
    }
  }
  return px;
}

std::string write_png(const TempDir& dir, const std::string& name, int w, int h) {
  const std::string path = (dir / name).string();
  const auto px = gradient(w, h);
  // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function returning
  // void.
  EXPECT_NE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4), 0);
  return path;
}

// Lossless encoding lets the decoded pixels be compared exactly. The output buffer belongs to
// libwebp, so it is copied into a string before WebPFree releases it.
std::string write_webp(const TempDir& dir, int w, int h) {
  const auto px = gradient(w, h);
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(px.data(), w, h, w * 4, &out);
  std::string bytes(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  test::write_file(dir / "p.webp", bytes);
  return (dir / "p.webp").string();
}

std::string write_tiff(const TempDir& dir, int w, int h) {
  const std::string path = (dir / "p.tif").string();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  // Declares the fourth sample as alpha that has not been multiplied into the colours, matching
  // what gradient produces. The layout tags must all be set before the first scanline is written.
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  auto px = gradient(w, h);
  for (int y = 0; y < h; ++y) TIFFWriteScanline(tif, &px[size_t(y) * w * 4], y, 0);
  TIFFClose(tif);
  return path;
}

// Gives up after 20 seconds and then returns the pending lookup, so callers must still check the
// result. Failed loads also end the wait, since they count as decoded.
PictureLookup wait_ready(PictureCache& cache, const std::string& path) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    PictureLookup got = cache.get_picture(path);
    if (got.decoded || std::chrono::steady_clock::now() > give_up) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// `tolerance` allows for formats that store colours multiplied by alpha (TIFF's RGBA reader).
void expect_gradient(const PicturePtr& p, int w, int h, int tolerance = 0) {
  // A failed ASSERT leaves only this helper, not the calling test. The size checks come first
  // because the loop indexes the picture's pixels by the expected length.
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width, uint32_t(w));
  ASSERT_EQ(p->height, uint32_t(h));
  const auto want = gradient(w, h);
  int worst = 0;
  for (size_t i = 0; i < want.size(); ++i)
    worst = std::max(worst, std::abs(int(p->pixels[i]) - int(want[i])));
  // One check on the largest difference keeps a bad picture from printing a failure for every
  // byte.
  EXPECT_LE(worst, tolerance);
}

TEST(PictureCache, PendingThenReadyForEachFormat) {
  TempDir dir;
  PictureCache cache;
  const std::string png = write_png(dir, "p.png", 40, 30);
  const PictureLookup first = cache.get_picture(png);
  EXPECT_FALSE(first.decoded);
  EXPECT_FALSE(first.picture);
  const PictureLookup ready = wait_ready(cache, png);
  EXPECT_TRUE(ready.decoded);
  expect_gradient(ready.picture, 40, 30);
  EXPECT_EQ(cache.get_picture(png).picture, ready.picture);  // the same shared picture

  expect_gradient(wait_ready(cache, write_webp(dir, 33, 17)).picture, 33, 17);
  // Colour 7 at alpha 200 is stored as about 5.5; rounded to 5 or 6 and divided back it gives
  // about 6.4 or 7.7, hence a tolerance of 1.
  expect_gradient(wait_ready(cache, write_tiff(dir, 21, 9)).picture, 21, 9, 1);
  // Told by content, not by name.
  std::filesystem::copy_file(png, dir / "really-a-png.jpg");
  expect_gradient(wait_ready(cache, (dir / "really-a-png.jpg").string()).picture, 40, 30);
}

TEST(PictureCache, UnreadableFilesAreRememberedAsFailed) {
  TempDir dir;
  test::write_file(dir / "bad.png", "not a picture at all");
  test::write_file(dir / "empty.png", "");
  PictureCache cache;
  for (const std::string& path : {(dir / "missing.png").string(), (dir / "bad.png").string(),
                                  (dir / "empty.png").string(), dir.path().string()}) {
    SCOPED_TRACE(path);
    const PictureLookup got = wait_ready(cache, path);
    EXPECT_TRUE(got.decoded);
    EXPECT_FALSE(got.picture);
  }
}

TEST(PictureCache, LargePicturesAreShrunkToFit) {
  struct Case {
    uint32_t w, h, fit_w, fit_h;
  };
  // The box is 2560 by 1600 and the tighter side sets the scale: 4000x3000 shrinks by 1600/3000,
  // giving 2133x1600. A side never falls to 0, as 100000x1 shows, and small pictures are not
  // enlarged.
  const Case cases[] = {{4000, 3000, 2133, 1600}, {2560, 1600, 2560, 1600}, {1200, 2400, 800, 1600},
                        {2600, 100, 2560, 98},    {100000, 1, 2560, 1},     {1, 1, 1, 1}};
  for (const Case& c : cases) {
    const PictureSize got = fit_picture_size(c.w, c.h);
    EXPECT_EQ(got.width, c.fit_w) << c.w << "x" << c.h;
    EXPECT_EQ(got.height, c.fit_h) << c.w << "x" << c.h;
  }
  TempDir dir;
  const PicturePtr shrunk = load_picture_file(write_png(dir, "big.png", 2600, 1000));
  ASSERT_TRUE(shrunk);
  EXPECT_EQ(shrunk->width, 2560u);
  // 1000 * 2560 / 2600 is 984.6, so this also shows that sizes are rounded to nearest, not cut
  // down.
  EXPECT_EQ(shrunk->height, 985u);
  EXPECT_EQ(shrunk->pixels.size(), size_t{2560} * 985 * 4);

  // WebP is shrunk by its decoder: red left half, blue right half.
  std::vector<uint8_t> halves(size_t{3000} * 1500 * 4);
  for (size_t i = 0; i < size_t{3000} * 1500; ++i) {
    const bool left = i % 3000 < 1500;
    halves[i * 4 + 0] = left ? 255 : 0;
    halves[i * 4 + 2] = left ? 0 : 255;
    halves[i * 4 + 3] = 255;
  }
  uint8_t* encoded = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(halves.data(), 3000, 1500, 3000 * 4, &encoded);
  test::write_file(dir / "big.webp", std::string(reinterpret_cast<char*>(encoded), size));
  WebPFree(encoded);
  const PicturePtr webp = load_picture_file((dir / "big.webp").string());
  ASSERT_TRUE(webp);
  ASSERT_EQ(webp->width, 2560u);
  ASSERT_EQ(webp->height, 1280u);
  // Both samples lie far from the colour edge at x = 1280, where scaling may blend red and blue.
  const uint8_t* left = &webp->pixels[(size_t{640} * 2560 + 100) * 4];
  const uint8_t* right = &webp->pixels[(size_t{641} * 2560 + 2400) * 4];
  EXPECT_EQ(std::vector<int>(left, left + 4), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(right, right + 4), (std::vector<int>{0, 0, 255, 255}));
}

TEST(PictureLoader, DeclaredSizeDecidesBeforeDecoding) {
  struct Case {
    uint64_t w, h, file_bytes;
    bool refused;
  };
  // Two limits are told apart here. 10000x10000 has only about 342 pixels per byte, so its pixel
  // count alone refuses it, while 8174x6099 in 379 bytes has about 131,500 per byte and fails on
  // that ratio. 2560x1600 in 10 bytes has an even higher ratio but passes because it fits the kept
  // size.
  const Case cases[] = {
      {6000, 4000, 140846, false},    // a plain black 24-megapixel JPEG
      {9504, 6336, 20000000, false},  // the largest camera photos
      {10000, 10000, 292000, true},   // more pixels than any picture is decoded from
      {8174, 6099, 379, true},        // a huge canvas in a few hundred bytes
      {8000, 8000, 793, true},
      {8000, 6000, 1896, false},      // one colour, as a WebP encoder writes it
      {4000, 3000, 183, false},       // 12 megapixels need 183 bytes
      {4000, 3000, 182, true},
      {2560, 1600, 10, false},        // not larger than kept: the decoder decides
      {0, 10, 1000, true},
      {10, 0, 1000, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture_size_refused(c.w, c.h, c.file_bytes), c.refused)
        << c.w << "x" << c.h << " in " << c.file_bytes << " bytes";
  }
}

TEST(PictureLoader, TinyFilesDeclaringHugeCanvasesAreRefused) {
  TempDir dir;
  const std::pair<std::string, std::string> files[] = {
      {"canvas.webp", test::tiny_webp_canvas(8174, 6099)},
      {"canvas.tif", test::tiny_tiff_canvas(8000, 6000)},
  };
  PictureCache cache;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    test::write_file(dir / name, bytes);
    EXPECT_FALSE(load_picture_file((dir / name).string()));
    const PictureLookup got = wait_ready(cache, (dir / name).string());
    EXPECT_TRUE(got.decoded);
    EXPECT_FALSE(got.picture);
  }
  // The same canvases at a size that is kept are real pictures.
  test::write_file(dir / "small.webp", test::tiny_webp_canvas(64, 48));
  const PicturePtr small = load_picture_file((dir / "small.webp").string());
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 64u);
}

TEST(PictureLoader, FifoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string fifo = (dir / "pipe.jpg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The promise is shared with a detached thread so that a loader stuck on the FIFO cannot block
  // the test before the five-second check.
  auto loaded = std::make_shared<std::promise<bool>>();
  std::future<bool> result = loaded->get_future();
  std::thread([loaded, fifo] { loaded->set_value(load_picture_file(fifo) != nullptr); }).detach();
  const bool finished = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!finished) {
    // Let a blocked loader go before the folder goes away.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when nobody has the FIFO open for reading. If it
    // succeeds, a reader blocked in open is released, and closing the writer gives it end of file.
    if (writer >= 0) ::close(writer);
    result.wait();
  }
  EXPECT_TRUE(finished) << "the loader waited on the FIFO";
  EXPECT_FALSE(result.get());
}

struct FakeClock {
  // The function from fn holds the same shared double, so writing through now moves the cache's
  // time without sleeping.
  std::shared_ptr<double> now = std::make_shared<double>(0);
  std::function<double()> fn() const {
    return [now = now] { return *now; };
  }
};

std::string numbered(const TempDir& dir, int i) {
  std::string name = "m";
  name += std::to_string(i);
  return (dir / name).string();
}

// The numbered files are never created, so these are cheap failed entries. All are requested first
// and then waited for, so none is still loading when the caller moves the clock.
void fill_failed(PictureCache& cache, const TempDir& dir, int count) {
  for (int i = 0; i < count; ++i) cache.get_picture(numbered(dir, i));
  for (int i = 0; i < count; ++i) wait_ready(cache, numbered(dir, i));
}

TEST(PictureCache, StaleEntriesGoSixteenAtATime) {
  TempDir dir;
  FakeClock clock;
  PictureCache cache(clock.fn());
  fill_failed(cache, dir, 32);
  *clock.now = 10;
  // Looking an entry up renews it, leaving 20 of the 32 stale. The next new request drops 16 of
  // those and adds itself: 32 - 16 + 1 = 17.
  for (int i = 20; i < 32; ++i) cache.get_picture(numbered(dir, i));
  cache.get_picture((dir / "new").string());
  EXPECT_EQ(cache.entry_count(), 17u);
  // The 12 fresh ones stayed.
  for (int i = 20; i < 32; ++i) {
    // A dropped entry would come back as pending, so an immediate decoded answer proves it was
    // kept.
    EXPECT_TRUE(cache.get_picture(numbered(dir, i)).decoded);
  }
}

TEST(PictureCache, FreshEntriesAreKept) {
  TempDir dir;
  FakeClock clock;
  PictureCache cache(clock.fn());
  fill_failed(cache, dir, 32);
  *clock.now = 3;
  cache.get_picture((dir / "new").string());
  // At an age of 3 seconds nothing is dropped, so the new entry simply makes 32 + 1.
  EXPECT_EQ(cache.entry_count(), 33u);
}

// Reads the names Linux keeps for this process's threads. A thread that ends during the scan
// leaves an empty line and is not counted.
int threads_named(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    count += line == name;
  }
  return count;
}

TEST(PictureCache, LoaderThreadsAreBounded) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    paths.push_back(write_png(dir, numbered(dir, i) + ".png", 600, 400));
  }
  PictureCache cache;
  int most = 0;
  for (const auto& p : paths) {
    cache.get_picture(p);
    // Sampled after each request as well as during the waits, because the highest count may last
    // only briefly.
    most = std::max(most, threads_named("picture-load"));
  }
  for (const auto& p : paths) {
    most = std::max(most, threads_named("picture-load"));
    expect_gradient(wait_ready(cache, p).picture, 600, 400);
  }
  // Without this lower bound, a renamed loader thread would count as zero and the upper bound
  // would pass without testing anything.
  EXPECT_GE(most, 1);
  EXPECT_LE(most, int(kPictureLoaderThreads));
}

}  // namespace
}  // namespace vesperine
