#include "media/media.h"

#include <mutex>

#include "media/source_keys.h"

namespace vesperine {

// First landing: the public surface with the message and selection state; capture follows.
struct Media::Impl {
  FfmpegPathHandle ffmpeg_path;
  std::shared_ptr<Audio> audio;
  MediaOptions options;

  mutable std::mutex errors_mutex;
  std::map<std::string, std::string> errors;  // guarded by errors_mutex

  mutable std::mutex selected_mutex;
  std::optional<std::string> selected;  // guarded by selected_mutex

  mutable std::mutex lookup_mutex;
  std::shared_ptr<CaptureDeviceLookup> lookup;  // guarded by lookup_mutex
};

Media::Media(FfmpegPathHandle ffmpeg_path, std::shared_ptr<Audio> audio, MediaOptions options)
    : impl_(std::make_shared<Impl>()) {
  impl_->ffmpeg_path = std::move(ffmpeg_path);
  impl_->audio = std::move(audio);
  impl_->options = std::move(options);
}

Media::~Media() { stop_all_sources(); }

void Media::sync_sources(const WantedSources&, const std::vector<std::string>&, uint32_t,
                         uint32_t) {}

void Media::stop_all_sources() {}

void Media::close_source(std::string_view key) {
  std::lock_guard lock(impl_->errors_mutex);
  impl_->errors.erase(std::string(key));
  impl_->errors.erase(normalized_key(key));
}

CaptureFramePtr Media::latest_frame(std::string_view) { return nullptr; }

SourceWait Media::source_waiting(std::string_view) const { return {}; }

std::optional<std::string> Media::active_screen_key() const { return std::nullopt; }

bool Media::is_current_screen(std::string_view key) const { return !is_screen_key(key); }

bool Media::other_screen_on_air(std::string_view) const { return false; }

std::optional<std::string> Media::source_error(std::string_view key) const {
  std::lock_guard lock(impl_->errors_mutex);
  if (auto it = impl_->errors.find(std::string(key)); it != impl_->errors.end()) return it->second;
  if (auto it = impl_->errors.find(normalized_key(key)); it != impl_->errors.end()) {
    return it->second;
  }
  return std::nullopt;
}

void Media::set_selected_source(std::optional<std::string> key) {
  std::lock_guard lock(impl_->selected_mutex);
  impl_->selected = std::move(key);
}

std::optional<std::string> Media::selected_source() const {
  std::lock_guard lock(impl_->selected_mutex);
  return impl_->selected;
}

std::map<std::string, std::string> Media::errors() const {
  std::lock_guard lock(impl_->errors_mutex);
  return impl_->errors;
}

void Media::set_device_lookup(std::shared_ptr<CaptureDeviceLookup> lookup) {
  std::lock_guard lock(impl_->lookup_mutex);
  impl_->lookup = std::move(lookup);
}

size_t Media::source_count() const { return 0; }

}  // namespace vesperine
