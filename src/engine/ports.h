// The narrow views the compositor and the renderer have of their neighbours, so tests can put
// fakes in their place: the media source manager (wanted sources and newest frames), the
// picture cache, the encoders (frame sinks) and the UI's repaint request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame_pool.h"
#include "media/capture_frame.h"
#include "media/media.h"
#include "media/picture_cache.h"

namespace vesperine {

// Asks the UI thread for a repaint. Called from the compositor after every render; it must only
// wake the UI (post an empty event), never draw or block.
class RepaintHandle {
 public:
  virtual ~RepaintHandle() = default;
  virtual void request_repaint() = 0;
};

// A receiver of the stream output frame on every compositor tick (an encoder). Both calls run
// under the engine's sinks lock: they must not block or call back into the engine.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // False once the sink's job has ended; the compositor then drops it.
  virtual bool is_running() const = 0;
  // The newest stream frame (width x height x 4 RGBA bytes); must never block.
  virtual void push_frame(const SharedFrame& frame, uint32_t width, uint32_t height) = 0;
};

// Where the compositor reports, after each render, which sources the pictures need.
class SourceSync {
 public:
  virtual ~SourceSync() = default;
  virtual void sync_sources(const WantedSources& wanted, const std::vector<std::string>& on_air,
                            uint32_t width, uint32_t height) = 0;
};

// What drawing reads: the newest frame of a moving-picture source and decoded still pictures.
class RenderSources {
 public:
  virtual ~RenderSources() = default;
  virtual CaptureFramePtr latest_frame(std::string_view key) = 0;
  virtual PictureLookup get_picture(const std::string& path) = 0;
};

}  // namespace vesperine
