// A value shared between threads behind its own lock: readers get a copy, writers replace it.
// Used for small settings that several workers read (the FFmpeg path, for one).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace vesperine {

template <class T>
class SharedValue {
 public:
  explicit SharedValue(T initial = T{}) : value_(std::move(initial)) {}

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_;  // guarded by mutex_
};

// The FFmpeg executable's path, shared by the engine, the media sources, the sound files and
// the encoders; empty while no FFmpeg has been found.
using FfmpegPathHandle = std::shared_ptr<SharedValue<std::string>>;

inline FfmpegPathHandle make_ffmpeg_path_handle(std::string path = {}) {
  return std::make_shared<SharedValue<std::string>>(std::move(path));
}

}  // namespace vesperine
