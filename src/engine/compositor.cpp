#include "engine/compositor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/canvas.h"
#include "engine/engine.h"
#include "engine/render_pair.h"
#include "util/thread_name.h"

namespace vesperine {

CompositorLoop::CompositorLoop(std::shared_ptr<Engine> engine, CompositorPorts ports)
    : engine_(std::move(engine)), ports_(ports) {
  deadline_ns_ = ports_.clock->now_ns();
  window_start_ns_ = deadline_ns_;
}

bool CompositorLoop::tick() {
  pace();

  // The version is read before the snapshot: a change landing in between is drawn now and,
  // since the older version is kept, once more at the next tick.
  const uint64_t version = engine_->version();
  const size_t requests = engine_->source_request_count();
  const bool rendered = wants_render(version, requests);
  if (rendered) {
    render(version);
  } else {
    ticks_since_render_ += 1;
    last_animating_ = false;
  }

  // Every tick, rendered or not: each encoder paces and repeats frames itself.
  const OutputFrames frames = engine_->frames();
  engine_->offer_stream_frame(frames.stream, frames.width, frames.height);

  measure_rate(ports_.clock->now_ns());
  return rendered;
}

void CompositorLoop::pace() {
  int64_t now = ports_.clock->now_ns();
  if (now < deadline_ns_) {
    ports_.clock->sleep_until_ns(deadline_ns_);
    now = ports_.clock->now_ns();
  }
  deadline_ns_ += kTickNs;
  if (now > deadline_ns_ + kLateLimitNs) {
    // A stall (a slow render, the computer waking up): restart the schedule from now.
    missed_ticks_ += static_cast<uint64_t>((now - deadline_ns_) / kTickNs);
    deadline_ns_ = now + kTickNs;
  }
}

bool CompositorLoop::wants_render(uint64_t version, size_t requests) const {
  return ticks_since_render_ > kIdleRedrawTicks || version != last_version_ || last_animating_ ||
         requests > 0;
}

void CompositorLoop::render(uint64_t version) {
  CompositorClock& clock = *ports_.clock;
  OutputRenderer& renderer = *ports_.renderer;
  const int64_t start_ns = clock.now_ns();

  LiveState live = engine_->snapshot();
  uint32_t width = std::min(live.canvas[0], kMaxFrameSide);
  uint32_t height = std::min(live.canvas[1], kMaxFrameSide);
  // A new picture size is drawn once the renderer has made what that size needs elsewhere;
  // until then the old size goes on, and the loop keeps rendering to look again.
  size_waiting_ = (width != drawn_width_ || height != drawn_height_) && drawn_width_ > 0 &&
                  drawn_height_ > 0 &&
                  !renderer.ready_for_size(width, height, live, clock.seconds(), *ports_.render_sources);
  if (size_waiting_) {
    width = drawn_width_;
    height = drawn_height_;
  }
  const double t = clock.seconds();
  PublishedPair frames =
      render_and_publish(renderer, pool_, width, height, live, t, *ports_.render_sources);

  const WantedSources& used = renderer.used_sources();
  std::vector<std::string> on_air;
  on_air.reserve(used.size());
  for (const auto& entry : used) on_air.push_back(entry.first);
  WantedSources wanted = used;
  engine_->merge_source_requests(wanted);
  // The media manager stops unwanted sources on its own reaper thread, so this never waits
  // for a child process.
  ports_.sources->sync_sources(wanted, on_air, width, height);

  engine_->publish(std::move(frames.screen), std::move(frames.stream), width, height, frames.screen_rows,
                   frames.stream_rows);

  const float draw_ms = static_cast<float>(static_cast<double>(clock.now_ns() - start_ns) / 1e6);
  engine_->record_render(draw_ms, clock.seconds(),
                         OutputsWaiting{renderer.waiting_texts(0), renderer.waiting_texts(1)});

  ticks_since_render_ = 0;
  last_version_ = version;
  last_animating_ = renderer.animating() || size_waiting_;
  drawn_width_ = width;
  drawn_height_ = height;
}

void CompositorLoop::measure_rate(int64_t now) {
  ticks_in_window_ += 1;
  const double window_s = static_cast<double>(now - window_start_ns_) / 1e9;
  std::optional<float> fps;
  if (window_s >= kFpsWindowSeconds) {
    fps = static_cast<float>(ticks_in_window_ / window_s);
    window_start_ns_ = now;
    ticks_in_window_ = 0;
  }
  engine_->record_tick(ports_.clock->seconds(), fps, std::exchange(missed_ticks_, 0));
}

// ---- The thread ----

void compositor_thread(std::shared_ptr<Engine> engine, std::shared_ptr<SteadyCompositorClock> clock,
                       RendererFactory make_renderer) {
  set_thread_name("compositor");
  std::unique_ptr<OutputRenderer> renderer = make_renderer();
  CompositorPorts ports;
  ports.clock = clock.get();
  ports.renderer = renderer.get();
  ports.sources = &engine->source_sync();
  ports.render_sources = &engine->render_sources();
  CompositorLoop loop(engine, ports);
  while (!clock->stopping()) loop.tick();
}

std::unique_ptr<Compositor> Compositor::spawn(std::shared_ptr<Engine> engine,
                                              RendererFactory make_renderer) {
  if (!make_renderer) make_renderer = make_canvas_renderer;
  std::unique_ptr<Compositor> handle(new Compositor());
  handle->clock_ = std::make_shared<SteadyCompositorClock>();
  handle->thread_ =
      std::thread(compositor_thread, std::move(engine), handle->clock_, std::move(make_renderer));
  return handle;
}

Compositor::~Compositor() { stop(); }

void Compositor::stop() {
  if (clock_) clock_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace vesperine
