// The compositor: 30 ticks a second for the life of the program. On a tick on which something
// may have changed it copies the live state, draws output 0 and then output 1 (or lets output
// 0's frame serve both when they are the same picture), tells the media source manager which
// sources the pictures need, publishes both pictures with a new serial and
// asks the UI to repaint; on every tick it offers the newest stream picture to each running
// encoder.
//
// Threads: CompositorLoop runs on the "compositor" thread (compositor_thread) and owns the
// renderer, its frame buffers and the frame pool; tests step it by hand with a fake clock.
// Locks: only the engine's, one at a time (see engine.h); none while drawing or syncing sources.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "engine/compositor_clock.h"
#include "engine/frame_pool.h"
#include "engine/output_renderer.h"
#include "engine/ports.h"

namespace vesperine {

class Engine;

inline constexpr int64_t kTickNs = 33'333'333;
// A tick later than this restarts the schedule instead of catching up in a burst.
inline constexpr int64_t kLateLimitNs = 133'333'332;
// An idle picture is redrawn after more than this many ticks without a render (every 32nd).
inline constexpr uint32_t kIdleRedrawTicks = 30;
inline constexpr double kFpsWindowSeconds = 0.5;
// Largest frame side drawn (the live state's frame size is clamped to it).
inline constexpr uint32_t kMaxFrameSide = 16384;

struct CompositorPorts {
  CompositorClock* clock = nullptr;
  OutputRenderer* renderer = nullptr;
  SourceSync* sources = nullptr;
  RenderSources* render_sources = nullptr;
};

class CompositorLoop {
 public:
  // The ports must outlive the loop.
  CompositorLoop(std::shared_ptr<Engine> engine, CompositorPorts ports);

  // One tick: wait for its time, render when anything may have changed, offer the stream
  // picture to the encoders, update the frame rate. Returns whether it rendered.
  bool tick();

  const FramePool& pool() const { return pool_; }

 private:
  bool wants_render(uint64_t version, size_t requests) const;
  void render(uint64_t version);
  void pace();
  void measure_rate(int64_t now);

  std::shared_ptr<Engine> engine_;
  CompositorPorts ports_;
  FramePool pool_;

  // ---- compositor thread only ----
  int64_t deadline_ns_ = 0;
  uint64_t last_version_ = UINT64_MAX;  // never equal to a real version at the first tick
  bool last_animating_ = true;
  uint32_t ticks_since_render_ = 0;
  // The size of the last render (0 x 0 before the first) and whether a new size is waiting
  // for the renderer to be ready for it.
  uint32_t drawn_width_ = 0;
  uint32_t drawn_height_ = 0;
  bool size_waiting_ = false;
  int64_t window_start_ns_ = 0;
  uint32_t ticks_in_window_ = 0;
  uint64_t missed_ticks_ = 0;
};

// Makes the renderer on the compositor thread (the canvas parses its fonts there).
using RendererFactory = std::function<std::unique_ptr<OutputRenderer>()>;

// The running "compositor" thread. Destroying the handle stops and joins it.
class Compositor {
 public:
  // Starts the thread with its own reference to the engine and the renderer that
  // `make_renderer` makes there (null: the Canvas). The repaint handle should be set on the
  // engine before this.
  static std::unique_ptr<Compositor> spawn(std::shared_ptr<Engine> engine,
                                           RendererFactory make_renderer = nullptr);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Ends the loop after its current tick and waits for the thread. Safe to call twice.
  void stop();

 private:
  Compositor() = default;
  std::shared_ptr<SteadyCompositorClock> clock_;
  std::thread thread_;
};

// Starts the compositor (the Canvas as renderer). Keep the handle until exit: stop it (or let it
// go) before the engine's repaint handle's window system is torn down.
inline std::unique_ptr<Compositor> spawn_compositor(std::shared_ptr<Engine> engine) {
  return Compositor::spawn(std::move(engine));
}

// The thread body: names the thread "compositor", makes the renderer and ticks until the
// clock is stopped.
void compositor_thread(std::shared_ptr<Engine> engine, std::shared_ptr<SteadyCompositorClock> clock,
                       RendererFactory make_renderer);

}  // namespace vesperine
