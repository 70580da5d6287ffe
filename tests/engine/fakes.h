// Stand-ins for the compositor's neighbours: a clock that only moves when told (or when the
// loop sleeps), a renderer that reports what it is told to, a media manager that records what
// it is asked, and encoders that count the frames offered to them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/compositor.h"
#include "engine/ports.h"
#include "model/live_state.h"

namespace vesperine::test {

// Holds plain fields with no lock, so tests set and read them while no loop thread is running.
class FakeClock final : public CompositorClock {
 public:
  int64_t now_ns() override { return now; }
  void sleep_until_ns(int64_t deadline) override {
    sleeps += 1;
    // A deadline already passed still counts as a sleep but leaves the time alone, so sleeping
    // never moves the clock backwards.
    if (deadline > now) now = deadline;
  }
  // Derived from the same counter as now_ns, so the two agree: 1'000'000'000 ns reads as 1.0 s.
  double seconds() override { return static_cast<double>(now) / 1e9; }

  int64_t now = 1'000'000'000;
  int sleeps = 0;
};

class FakeRenderer final : public OutputRenderer {
 public:
  void begin_render() override {
    // Starts a new round; the render_output calls that follow add to these results until the next
    // begin_render.
    used_.clear();
    animating_ = false;
  }
  bool render_output(FrameBytes& pixels, uint64_t, uint32_t width, uint32_t height, const LiveState& live,
                     int index, double t, RenderSources&) override {
    rendered.push_back({index, width, height, t, live.version});
    // Every pixel gets the output index and the low byte of the version.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
      pixels[i] = static_cast<uint8_t>(index);
      // The cast keeps the low eight bits, so versions 1 and 257 paint the same byte.
      pixels[i + 1] = static_cast<uint8_t>(live.version);
      pixels[i + 2] = 0;
      pixels[i + 3] = 255;
    }
    // Flags are merged per key, so when several outputs are rendered in one round the result is
    // the union of their wishes.
    for (const auto& [key, flags] : sources_to_use) used_[key] |= flags;
    animating_ = animating_ || animate;
    return true;
  }
  const WantedSources& used_sources() const override { return used_; }
  bool animating() const override { return animating_; }
  bool ready_for_size(uint32_t width, uint32_t height, const LiveState&, double, RenderSources&) override {
    // Recorded whatever the answer, so a test can also see the sizes asked for while ready is
    // false.
    size_asks.push_back({width, height});
    return ready;
  }

  struct Call {
    int index;
    uint32_t width;
    uint32_t height;
    double t;
    uint64_t version;
  };
  std::vector<Call> rendered;
  // Set by the test and not cleared by begin_render, so it applies to each render until changed.
  WantedSources sources_to_use;
  bool animate = false;
  bool ready = true;  // the answer to every ready_for_size
  std::vector<std::pair<uint32_t, uint32_t>> size_asks;

 private:
  WantedSources used_;
  bool animating_ = false;
};

class FakeSourceSync final : public SourceSync {
 public:
  void sync_sources(const WantedSources& wanted, const std::vector<std::string>& on_air,
                    uint32_t width, uint32_t height) override {
    // A test must take the same mutex to read calls while another thread may still be syncing.
    std::lock_guard lock(mutex);
    calls.push_back({wanted, on_air, width, height});
  }
  struct Call {
    WantedSources wanted;
    std::vector<std::string> on_air;
    uint32_t width;
    uint32_t height;
  };
  std::mutex mutex;
  std::vector<Call> calls;
};

class FakeRenderSources final : public RenderSources {
 public:
  CaptureFramePtr latest_frame(std::string_view key) override {
    // The map's default ordering cannot look up a string_view, hence the temporary string.
    auto found = frames.find(std::string(key));
    return found == frames.end() ? nullptr : found->second;
  }
  PictureLookup get_picture(const std::string& path) override {
    auto found = pictures.find(path);
    return found == pictures.end() ? PictureLookup{} : found->second;
  }
  std::map<std::string, CaptureFramePtr> frames;
  std::map<std::string, PictureLookup> pictures;
};

class FakeSink final : public FrameSink {
 public:
  bool is_running() const override { return running; }
  void push_frame(const SharedFrame& frame, uint32_t, uint32_t) override {
    // Counts without looking at running, so a rise after running turns false shows that the caller
    // did not ask first.
    pushes += 1;
    last = frame;
  }
  std::atomic<bool> running{true};
  std::atomic<int> pushes{0};
  SharedFrame last;
};

class CountingRepaint final : public RepaintHandle {
 public:
  void request_repaint() override { requests += 1; }
  std::atomic<int> requests{0};
};

}  // namespace vesperine::test
