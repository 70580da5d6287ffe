// Real parts for the encoder's end-to-end tests, all on 127.0.0.1: an nginx RTMP server
// (nginx_rtmp.h), a server that accepts TCP and never answers, a
// stand-in mixer that feeds the encoder's sound sink every 10 ms, a stand-in compositor that
// offers frames 30 times a second, and ffprobe.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "stream/encoder.h"
#include "stream/nginx_rtmp.h"
#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine::test {

// Polls `done` every 20 ms until it holds or the time is up.
bool wait_until(const std::function<bool()>& done, double timeout_s);
// Process ids of this process's children whose name is "ffmpeg".
std::vector<int> ffmpeg_children();
// Notes the size of a growing file every 10 ms from its own thread, so that afterwards it can
// tell when each part of the file arrived.
class ArrivalWatch {
 public:
  explicit ArrivalWatch(std::filesystem::path file);
  ~ArrivalWatch();
  // When the file first held `bytes` bytes; nothing if it has not yet.
  std::optional<double> arrived_at(uint64_t bytes) const;
  // The file's size at `time` (0 before the first note).
  uint64_t size_at(double time) const;

 private:
  void run();
  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::vector<std::pair<double, uint64_t>> sizes_;  // (time, size) at each growth; guarded by mutex_
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// Notes, from its own thread, when the encoder reported each count of frames made.
class MadeWatch {
 public:
  explicit MadeWatch(std::shared_ptr<Encoder> encoder);
  ~MadeWatch();
  // When frame number `index` (from 0) had been made; nothing if not yet.
  std::optional<double> made_at(uint64_t index) const;
  // Frames made by `time`.
  uint64_t made_by(double time) const;

 private:
  void run();
  const std::shared_ptr<Encoder> encoder_;
  mutable std::mutex mutex_;
  std::vector<std::pair<double, uint64_t>> notes_;  // (time, frames made); guarded by mutex_
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// Accepts TCP connections (the kernel completes them) and never reads or answers.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Delivers a 440 Hz tone to every subscribed sink that is connected and not paused, one block
// per 10 ms, like the mixer (which skips paused sinks without owing them anything).
class ToneBus : public SoundBus {
 public:
  ToneBus();
  ~ToneBus() override;
  void subscribe(AudioSink sink) override;
  void unsubscribe(uint64_t sink_id) override;
  size_t subscribed() const;

 private:
  void run();
  mutable std::mutex mutex_;
  std::vector<AudioSink> sinks_;  // guarded by mutex_
  std::atomic<bool> quit_{false};
  double phase_ = 0.0;  // mixer thread only
  std::thread thread_;
};

// Offers a frame to an encoder every 1/30 s from its own thread, like the compositor: a still
// gradient, or (`moving`) noise that changes every frame, so the stream runs at its bit rate.
class FramePusher {
 public:
  FramePusher(std::shared_ptr<Encoder> encoder, uint32_t width, uint32_t height,
              bool moving = false);
  ~FramePusher();
  void stop();

 private:
  std::shared_ptr<Encoder> encoder_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

struct ProbedStream {
  std::map<std::string, std::string> fields;  // ffprobe's key=value pairs of one stream
  std::string get(const std::string& key) const;
};

struct Probe {
  bool ok = false;
  std::string error;
  double duration = 0.0;  // of the container
  std::optional<ProbedStream> video;
  std::optional<ProbedStream> audio;
};

// Reads a media file with ffprobe, counting the decoded video frames.
Probe probe_media(const std::filesystem::path& path);

}  // namespace vesperine::test
