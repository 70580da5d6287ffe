// The sound device layer the device thread works against: the host's devices, its default
// input and output, a device's default stream configuration, and streams with a data callback.
// The sound server's own layer (pulse_layer.cpp) lists the devices a volunteer knows, by their
// descriptions; PortAudio (portaudio_layer.cpp) serves machines without a sound server; tests
// provide their own.
// Threads: a layer and its streams are used by the "audio-devices" thread (and the device-list
// worker through its own layer, or PortAudio's list through the sound probe); only the data
// callbacks run on the layer's threads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/resampler.h"
#include "util/result.h"

namespace vesperine {

// Why a layer lists and opens nothing when the sound libraries did not finish starting in time.
inline constexpr std::string_view kSoundSystemSilent = "The computer's sound system did not answer";

struct SoundDevice {
  int id = -1;                      // the layer's own handle
  std::optional<std::string> name;  // its description; absent when that cannot be read
  bool input = false;
  bool output = false;
};

struct StreamConfig {
  int channels = 2;
  double sample_rate = 48000.0;
  SampleFormat format = SampleFormat::F32;
};

// What became of a started stream's device.
enum class StreamHealth {
  Running,       // delivering (again)
  Paused,        // the sound server suspended the device; it may come back
  DeviceGone,    // the device was unplugged or removed; the stream has ended
  ServerGone,    // the sound server itself went away; the stream has ended
};

// An open stream; destroying it stops and releases it.
class SoundStream {
 public:
  virtual ~SoundStream() = default;
  virtual Status play() = 0;
  // Asks to be told, on the layer's own thread, when the device stops or starts delivering.
  // Set before play; never called after the stream is destroyed. Layers that cannot tell
  // never call it.
  virtual void watch(std::function<void(StreamHealth)> on_change) { (void)on_change; }
};

class SoundLayer {
 public:
  virtual ~SoundLayer() = default;
  // Takes the host's device list afresh at the next look, for devices plugged in since. A layer
  // may decline while one of its streams runs, so that no running stream is interrupted.
  virtual void look_again() {}
  // Whether the host's sound system answers; when it does not (kSoundSystemSilent), the layer
  // lists nothing and opens nothing. Asks again each time. Bounded by a few seconds.
  virtual Status answering() { return {}; }
  // The host's devices in its order; a failed listing gives none.
  virtual std::vector<SoundDevice> devices() = 0;
  virtual std::optional<SoundDevice> default_device(bool input) = 0;
  virtual Result<StreamConfig> default_config(const SoundDevice& device, bool input) = 0;
  virtual Result<std::unique_ptr<SoundStream>> build_stream(const SoundDevice& device, bool input,
                                                            const StreamConfig& config,
                                                            DataCallback callback) = 0;
};

// Gives the layer to use for each device choice.
using SoundLayerFactory = std::function<std::shared_ptr<SoundLayer>()>;

// The PortAudio layer. Every PortAudio call of the process is made under one lock.
std::shared_ptr<SoundLayer> make_portaudio_layer();
// The sound server's layer; nullptr when no server answers.
std::shared_ptr<SoundLayer> make_pulse_layer();
// The sound server's layer when a server answers now, else the PortAudio one. Asked again for
// every choice and listing, so a server started after the program is found.
std::shared_ptr<SoundLayer> make_system_sound_layer();

}  // namespace vesperine
