#include "media/picture_cache.h"

#include <map>
#include <mutex>

namespace vesperine {

// First landing: every picture stays pending; the loaders follow.
struct PictureCache::Impl {
  std::function<double()> clock;
};

PictureCache::PictureCache(std::function<double()> clock) : impl_(std::make_shared<Impl>()) {
  impl_->clock = std::move(clock);
}

PictureCache::~PictureCache() = default;

PictureLookup PictureCache::get_picture(const std::string&) { return {}; }

size_t PictureCache::entry_count() const { return 0; }

PicturePtr load_picture_file(const std::string&) { return nullptr; }

}  // namespace vesperine
