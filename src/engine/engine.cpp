/*
 * Keeps the engine's shared state and passes it between threads as copies or shared handles. Each
 * part has its own mutex and is read or replaced in one short step, so a reader gets values that
 * belong together. After a render, publish swaps in both pictures and record_render stamps the
 * time and wakes the UI, while offer_stream_frame hands a stream picture to the encoders. Small
 * adapter classes let rendering reach the media manager and the picture cache through the port
 * interfaces.
 */
#include "engine/engine.h"

#include <algorithm>
#include <utility>

#include "audio/audio.h"
#include "stream/encoder.h"
#include "util/time.h"

namespace vesperine {

namespace {

// Holds only a reference, so the Media has to outlive it. Engine declares media_ before
// source_sync_, and members are destroyed in reverse order, so the adapter goes first.
class MediaSourceSync final : public SourceSync {
 public:
  explicit MediaSourceSync(Media& media) : media_(media) {}
  void sync_sources(const WantedSources& wanted, const std::vector<std::string>& on_air,
                    uint32_t width, uint32_t height) override {
    media_.sync_sources(wanted, on_air, width, height);
  }

 private:
  Media& media_;
};

class EngineRenderSources final : public RenderSources {
 public:
  EngineRenderSources(Media& media, PictureCache& pictures) : media_(media), pictures_(pictures) {}
  CaptureFramePtr latest_frame(std::string_view key) override { return media_.latest_frame(key); }
  PictureLookup get_picture(const std::string& path) override {
    return pictures_.get_picture(path);
  }

 private:
  Media& media_;
  PictureCache& pictures_;
};

// An encoder seen as a frame sink.
class EncoderSink final : public FrameSink {
 public:
  explicit EncoderSink(std::shared_ptr<Encoder> encoder) : encoder_(std::move(encoder)) {}
  bool is_running() const override { return encoder_->is_running(); }
  void push_frame(const SharedFrame& frame, uint32_t width, uint32_t height) override {
    encoder_->push_frame(frame, width, height);
  }

 private:
  std::shared_ptr<Encoder> encoder_;
};

// Four bytes per pixel, so 1920 by 1080 takes 8,294,400 bytes. Widening to size_t before
// multiplying keeps a large canvas from overflowing 32 bits.
SharedFrame zero_frame(uint32_t width, uint32_t height) {
  return std::make_shared<const FrameBytes>(size_t{width} * height * 4, uint8_t{0});
}

}  // namespace

// A negative time means no render yet and counts as stalled at once. With a last render at 10.0, a
// `now` of 12.5 is still fine and 12.6 is not; both times must come from the same clock.
bool compositor_stalled(const EngineStats& stats, double now) {
  return stats.last_render_s < 0.0 || now - stats.last_render_s > kCompositorStaleSeconds;
}

// std::make_shared needs a public constructor; the Private argument, a type only Engine can name,
// keeps other code coming through here.
std::shared_ptr<Engine> Engine::create(LiveState initial, std::string ffmpeg_path, Clock clock) {
  return std::make_shared<Engine>(Private{}, std::move(initial), std::move(ffmpeg_path),
                                  std::move(clock));
}

// Built in the order the parts depend on each other: the FFmpeg path, the sound state that
// shares it, the live state, the first (blank) frames, then the media manager and the cache.
Engine::Engine(Private, LiveState initial, std::string ffmpeg_path, Clock clock)
    : clock_(clock ? std::move(clock) : Clock(now_s)),
      ffmpeg_path_(make_ffmpeg_path_handle(std::move(ffmpeg_path))),
      audio_(std::make_shared<Audio>(ffmpeg_path_)),
      live_(std::move(initial)) {
  const uint32_t width = live_.canvas[0];
  const uint32_t height = live_.canvas[1];
  frames_.screen = zero_frame(width, height);
  frames_.stream = zero_frame(width, height);
  frames_.width = width;
  frames_.height = height;
  // These need the finished ffmpeg_path_ and audio_, and the two adapters below bind to *media_
  // and *pictures_, so both objects must exist before them.
  media_ = std::make_unique<Media>(ffmpeg_path_, audio_);
  pictures_ = std::make_shared<PictureCache>(nullptr, ffmpeg_path_);
  source_sync_ = std::make_unique<MediaSourceSync>(*media_);
  render_sources_ = std::make_unique<EngineRenderSources>(*media_, *pictures_);
}

Engine::~Engine() = default;

LiveState Engine::snapshot() const {
  std::lock_guard lock(live_mutex_);
  return live_;
}

uint64_t Engine::version() const {
  std::lock_guard lock(live_mutex_);
  return live_.version;
}

OutputFrames Engine::frames() const {
  std::lock_guard lock(frames_mutex_);
  return frames_;
}

SharedFrame Engine::stream_frame() const {
  std::lock_guard lock(frames_mutex_);
  return frames_.stream;
}

uint64_t Engine::publish(SharedFrame screen, SharedFrame stream, uint32_t width, uint32_t height,
                         PlateRows screen_rows, PlateRows stream_rows) {
  // The old handles are released after the lock, so a buffer's return to its pool never runs
  // under `frames`.
  SharedFrame old_screen;
  SharedFrame old_stream;
  uint64_t serial = 0;
  {
    std::lock_guard lock(frames_mutex_);
    // Pictures, rows, size and serial change under one lock, so frames() cannot return a new
    // picture with an old size.
    old_screen = std::exchange(frames_.screen, std::move(screen));
    old_stream = std::exchange(frames_.stream, std::move(stream));
    frames_.screen_rows = screen_rows;
    frames_.stream_rows = stream_rows;
    frames_.width = width;
    frames_.height = height;
    serial = ++frames_.serial;
  }
  return serial;
}

void Engine::add_encoder(std::shared_ptr<Encoder> encoder) {
  if (encoder) add_frame_sink(std::make_shared<EncoderSink>(std::move(encoder)));
}

void Engine::add_frame_sink(std::shared_ptr<FrameSink> sink) {
  if (!sink) return;
  std::lock_guard lock(sinks_mutex_);
  sinks_.push_back(std::move(sink));
}

size_t Engine::sink_count() const {
  std::lock_guard lock(sinks_mutex_);
  return sinks_.size();
}

// The sinks' push_frame runs under sinks_mutex_, so it must be quick and must not call back into
// the sink methods, which would lock the same mutex again. With A, B and C where B has stopped,
// the partition gives A, C, B; B is moved out and A and C get the frame.
void Engine::offer_stream_frame(const SharedFrame& frame, uint32_t width, uint32_t height) {
  std::vector<std::shared_ptr<FrameSink>> dropped;
  {
    std::lock_guard lock(sinks_mutex_);
    auto keep = std::stable_partition(sinks_.begin(), sinks_.end(),
                                      [](const auto& sink) { return sink->is_running(); });
    dropped.assign(std::make_move_iterator(keep), std::make_move_iterator(sinks_.end()));
    sinks_.erase(keep, sinks_.end());
    for (const auto& sink : sinks_) sink->push_frame(frame, width, height);
  }
  // `dropped` may hold the last reference to a stopped encoder; it goes away here, unlocked.
}

void Engine::set_repaint_handle(std::shared_ptr<RepaintHandle> handle) {
  std::shared_ptr<RepaintHandle> old;
  {
    std::lock_guard lock(repaint_mutex_);
    old = std::exchange(repaint_, std::move(handle));
  }
}

EngineStats Engine::stats() const {
  std::lock_guard lock(stats_mutex_);
  return stats_;
}

void Engine::record_render(float draw_ms, double now, const OutputsWaiting& waiting) {
  std::lock_guard stats_lock(stats_mutex_);
  // A new time counts for a tenth: an average of 10 ms and a render of 20 ms give 11 ms.
  stats_.draw_ms = 0.1f * draw_ms + 0.9f * stats_.draw_ms;
  stats_.last_render_s = now;
  stats_.renders += 1;
  stats_.waiting = waiting;
  std::lock_guard repaint_lock(repaint_mutex_);
  if (repaint_) repaint_->request_repaint();
}

// Without a new fps value the last one stays, while missed_ticks adds to a running total.
void Engine::record_tick(double now, std::optional<float> fps, uint64_t missed_ticks) {
  std::lock_guard lock(stats_mutex_);
  stats_.last_tick_s = now;
  stats_.missed_ticks += missed_ticks;
  if (fps) stats_.fps = *fps;
}

// The previous requests are swapped out and freed after the lock is released, which keeps the
// locked step short.
void Engine::set_source_requests(WantedSources requests) {
  WantedSources old;
  {
    std::lock_guard lock(requests_mutex_);
    old = std::exchange(source_requests_, std::move(requests));
  }
}

size_t Engine::source_request_count() const {
  std::lock_guard lock(requests_mutex_);
  return source_requests_.size();
}

void Engine::merge_source_requests(WantedSources& wanted) const {
  std::lock_guard lock(requests_mutex_);
  for (const auto& [key, flags] : source_requests_) wanted[key] |= flags;
}

}  // namespace vesperine
