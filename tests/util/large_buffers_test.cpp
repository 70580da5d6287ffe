#include "util/large_buffers.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesperine {
namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

// Bytes the allocator holds free in its pools, kept from the system.
size_t pooled_free_bytes() { return mallinfo2().fordblks; }

// A long break in small: a loader thread decodes each ad's picture, the cache keeps the last
// few and drops the oldest, and small records live on in between, as strings and layouts do.
// Before large buffers were mappings of their own, the pools kept the dropped pictures.
TEST(LargeBuffers, PicturesDroppedDuringARotatingBreakGoBackToTheSystem) {
  return_large_buffers_to_system();
  const size_t before = pooled_free_bytes();
  const size_t sizes[] = {800 * 600 * 4, 640 * 480 * 4, 1024 * 576 * 4, 720 * 540 * 4};
  using Pixels = std::unique_ptr<uint8_t[]>;
  std::deque<Pixels> cache;
  std::deque<std::unique_ptr<char[]>> records;
  for (size_t ad = 0; ad < 200; ++ad) {
    Pixels picture;
    std::thread([&] {
      picture = std::make_unique_for_overwrite<uint8_t[]>(sizes[ad % 4] + (ad % 7) * 4096);
      records.push_back(std::make_unique<char[]>(200 + ad % 50));
    }).join();
    cache.push_back(std::move(picture));
    if (cache.size() > 8) cache.pop_front();
    records.push_back(std::make_unique<char[]>(64));
    if (records.size() > 300) records.pop_front();
  }
  const size_t after = pooled_free_bytes();
  EXPECT_LT(after, before + kLargeBufferBytes * 4) << "the pools kept " << (after - before) / 1e6 << " MB more";
}

#endif

}  // namespace
}  // namespace vesperine
