// The one shared presentation engine: the live state behind its lock with a version counter,
// the last published output frames, the frame sinks (encoders), the repaint handle, the
// statistics, the preview source requests, and the media source manager, picture cache and
// sound state that the compositor and the panels reach through it.
//
// Threads: the UI thread calls the operations (engine_ops.cpp), snapshot, frames, stats and
// the setters; the "compositor" thread (compositor.h) reads versions and snapshots and writes
// frames and stats. Encoders and media threads never take the engine's locks.
// Locks: one std::mutex per part, each private and held only for one short step; code takes one
// at a time, except that the compositor holds `stats` while it takes `repaint` (order: stats,
// then repaint; nothing takes them the other way). No lock is held while calling into media,
// the picture cache or the repaint handle's owner beyond its non-blocking wake-up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/click_target.h"
#include "engine/frame_pool.h"
#include "engine/graphics_edit.h"
#include "engine/ports.h"
#include "engine/waiting_texts.h"
#include "model/live_state.h"
#include "util/shared_value.h"

namespace vesperine {

class Audio;
class Encoder;

// The last published pair of output pictures.
struct OutputFrames {
  SharedFrame screen;   // output 0, the in-church screen
  SharedFrame stream;   // output 1, the live stream and the recording
  PlateRows screen_rows;  // what the renderer knows each frame to hold
  PlateRows stream_rows;
  uint64_t serial = 0;  // +1 at every publish; readers re-read the pictures only when it changed
  uint32_t width = 0;
  uint32_t height = 0;
};

struct EngineStats {
  float fps = 0.0f;      // compositor ticks per second (not renders); 0 until first measured
  float draw_ms = 0.0f;  // smoothed time of one render of both outputs
  // Process-clock time of the last render and of the last tick; negative before the first.
  // An idle compositor still renders about once a second, so an old last render means the
  // compositor has stopped, whatever fps still says.
  double last_render_s = -1.0;
  double last_tick_s = -1.0;
  uint64_t renders = 0;
  uint64_t missed_ticks = 0;  // ticks skipped when the schedule restarted after a long stall
  // What each output left out of the on-air texts that are on, as its last render found it.
  OutputsWaiting waiting;
};

// Longest gap between renders of a healthy compositor (it redraws an idle picture every
// 32 ticks, 1.07 s), with room for a slow render.
inline constexpr double kCompositorStaleSeconds = 2.5;

// True when the compositor has not rendered for kCompositorStaleSeconds (or never), so the
// status line can show that the outputs are frozen instead of the last good frame rate.
bool compositor_stalled(const EngineStats& stats, double now);

class Engine : public std::enable_shared_from_this<Engine> {
 public:
  using Clock = std::function<double()>;

  // The engine with `initial` as its live state. `clock` stamps every change (seconds on the
  // process clock; null means now_s()). Starts no thread.
  static std::shared_ptr<Engine> create(LiveState initial, std::string ffmpeg_path = {},
                                        Clock clock = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- Live state (the `live` lock) ----
  // A deep copy of the whole live state.
  LiveState snapshot() const;
  uint64_t version() const;

  // Operations: each locks `live`, makes one change stamped with the clock and adds to the
  // version (also when nothing else changed). Floats that are NaN or infinite are not stored:
  // the value already there stays.
  void show_slide(const std::optional<Slide>& slide, ClickTarget target, Transition transition);
  void show_slide_on_both(const Slide& slide);
  void clear_output_slide(int output, Transition transition);
  void set_background(const Background& bg, ClickTarget target, Transition transition);
  void set_output_background(int output, Rgb c0, Rgb c1, Transition transition);
  void clear_output_background(int output, Transition transition);
  void set_pip(const std::optional<Background>& pip, PipLayout layout, ClickTarget target);
  void remove_pip_source(const Background& bg, ClickTarget target);
  void clear_output_pip(bool both_outputs, int output);
  void set_pip_box(ClickTarget target, float size, uint8_t corner);
  void set_layout(SlideLayout layout, ClickTarget target);
  void set_look(int output, const Look& look);
  void toggle_black(OutputSel sel, ClickTarget target);
  void toggle_clean(OutputSel sel, ClickTarget target);
  void mirror_on();
  void mirror_off();
  void add_break_picture(const std::string& path);
  void add_break_video(const std::string& path);
  void update_break(const BreakScene& scene);
  void show_break(float minutes);
  void hide_break();
  void apply_graphics_edit(const GraphicsEdit& edit);
  void show_graphics_now();
  void set_logo_image(const std::string& path);
  void set_logo_text(const std::string& text);
  void set_cam_adjust(const std::string& key, const CamAdjust& adjust);
  void set_canvas_size(uint32_t width, uint32_t height);
  void live_on();
  void live_off();

  // ---- Published frames (the `frames` lock) ----
  // The handles, serial and size; copying the handles is all that happens under the lock.
  OutputFrames frames() const;
  SharedFrame stream_frame() const;
  // Compositor only: replaces both pictures and adds 1 to the serial; returns the new serial.
  uint64_t publish(SharedFrame screen, SharedFrame stream, uint32_t width, uint32_t height,
                   PlateRows screen_rows = {}, PlateRows stream_rows = {});

  // ---- Frame sinks (the `sinks` lock) ----
  // Starting the live stream or a recording adds its encoder; it receives the stream frame from
  // the next tick on and is dropped by the compositor once it no longer runs.
  void add_encoder(std::shared_ptr<Encoder> encoder);
  void add_frame_sink(std::shared_ptr<FrameSink> sink);
  size_t sink_count() const;
  // Compositor only: drops every sink that stopped (keeping the others' order), then offers the
  // frame to each remaining one in order.
  void offer_stream_frame(const SharedFrame& frame, uint32_t width, uint32_t height);

  // ---- Repaint handle (the `repaint` lock) ----
  // Set once at start, before the compositor starts; cleared (null) before the window system
  // goes away at exit.
  void set_repaint_handle(std::shared_ptr<RepaintHandle> handle);

  // ---- Statistics (the `stats` lock) ----
  EngineStats stats() const;
  // Compositor only: folds a render's time into draw_ms, stamps the render, keeps what the
  // outputs left out and, still holding `stats`, asks the UI for a repaint under `repaint`.
  void record_render(float draw_ms, double now, const OutputsWaiting& waiting = {});
  void record_tick(double now, std::optional<float> fps, uint64_t missed_ticks);

  // ---- Preview source requests (the `source_requests` lock) ----
  // Replaced as a whole by the UI every frame with the sources its previews want.
  void set_source_requests(WantedSources requests);
  size_t source_request_count() const;
  // ORs every request into `wanted` (a key not there yet is added).
  void merge_source_requests(WantedSources& wanted) const;

  // ---- Neighbours, each with its own locks ----
  Media& media() { return *media_; }
  PictureCache& pictures() { return *pictures_; }
  const std::shared_ptr<PictureCache>& shared_pictures() const { return pictures_; }
  const std::shared_ptr<Audio>& audio() const { return audio_; }
  const FfmpegPathHandle& ffmpeg_path() const { return ffmpeg_path_; }

  // The media manager and picture cache seen through the compositor's ports.
  SourceSync& source_sync() { return *source_sync_; }
  RenderSources& render_sources() { return *render_sources_; }

 private:
  struct Private {};

 public:
  Engine(Private, LiveState initial, std::string ffmpeg_path, Clock clock);

 private:
  // Locks `live`, applies `change(live, now)`, adds `extra_versions` to the version.
  template <class Change>
  void change_live(Change&& change, uint64_t extra_versions = 1);

  // ---- Immutable after construction ----
  const Clock clock_;
  const FfmpegPathHandle ffmpeg_path_;
  const std::shared_ptr<Audio> audio_;

  // ---- guarded by live_mutex_ ----
  mutable std::mutex live_mutex_;
  LiveState live_;

  // ---- guarded by frames_mutex_ ----
  mutable std::mutex frames_mutex_;
  OutputFrames frames_;

  // ---- guarded by sinks_mutex_ ----
  mutable std::mutex sinks_mutex_;
  std::vector<std::shared_ptr<FrameSink>> sinks_;

  // ---- guarded by repaint_mutex_ (taken inside stats_mutex_ only) ----
  mutable std::mutex repaint_mutex_;
  std::shared_ptr<RepaintHandle> repaint_;

  // ---- guarded by stats_mutex_ ----
  mutable std::mutex stats_mutex_;
  EngineStats stats_;

  // ---- guarded by requests_mutex_ ----
  mutable std::mutex requests_mutex_;
  WantedSources source_requests_;

  // ---- Neighbours (own locks), immutable handles after construction ----
  std::unique_ptr<Media> media_;
  std::shared_ptr<PictureCache> pictures_;
  std::unique_ptr<SourceSync> source_sync_;
  std::unique_ptr<RenderSources> render_sources_;
};

}  // namespace vesperine
