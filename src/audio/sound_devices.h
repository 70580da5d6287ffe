// The "audio-devices" thread: opens and closes the microphone and the room speakers on each
// DeviceChoice and reports the result only as status texts ("Listening: {}", "Room sound: {}",
// "Microphone problem: {}", "Speaker problem: {}"). No device at all is a normal state.
// Threads: audio_devices_thread runs on its own thread and does all slow device work; the data
// callbacks run on the sound layer's threads and touch only their own state and their ring.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/sound_layer.h"

namespace vesperine {

// The device thread's state: the open input and output streams.
class DeviceSwitcher {
 public:
  DeviceSwitcher(SoundLayerFactory layers, std::shared_ptr<SampleRing> mic_ring,
                 std::shared_ptr<SampleRing> room_ring, SharedText mic_status,
                 SharedText speaker_status);
  void handle(const DeviceChoice& choice);
  // Releases both streams.
  void close_all();

 private:
  void choose_microphone(const std::optional<std::string>& name);
  void choose_speakers(const std::optional<std::string>& name);

  SoundLayerFactory layers_;
  std::shared_ptr<SampleRing> mic_ring_;
  std::shared_ptr<SampleRing> room_ring_;
  SharedText mic_status_;
  SharedText speaker_status_;
  std::unique_ptr<SoundStream> input_;
  std::unique_ptr<SoundStream> output_;
};

// The named device of that direction, else the host's default one (which may be absent).
std::optional<SoundDevice> find_audio_device(SoundLayer& layer, bool input,
                                             const std::optional<std::string>& name);
// The first device whose name equals `name` byte for byte; unnamed devices are passed over.
std::optional<SoundDevice> find_device_by_name(const std::vector<SoundDevice>& devices,
                                               const std::string& name);
// The names of the devices of that direction, in order; unnamed devices are passed over.
std::vector<std::string> device_names(const std::vector<SoundDevice>& devices, bool input);
std::vector<std::string> list_audio_devices(SoundLayer& layer, bool input);

// The thread body: handles choices until the channel closes, then releases both streams.
void audio_devices_thread(Receiver<DeviceChoice> rx, SoundLayerFactory layers,
                          std::shared_ptr<SampleRing> mic_ring,
                          std::shared_ptr<SampleRing> room_ring, SharedText mic_status,
                          SharedText speaker_status);

}  // namespace vesperine
