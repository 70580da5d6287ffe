#include "audio/sound_devices.h"

#include <fmt/format.h>

#include "util/thread_name.h"

namespace vesperine {
namespace {

struct Wording {
  const char* not_found;
  const char* fallback_name;
  const char* unsupported;
  const char* running;
  const char* problem;
};

constexpr Wording kMicWords = {"No microphone found", "Microphone",
                               "Unsupported microphone format {}", "Listening: {}",
                               "Microphone problem: {}"};
constexpr Wording kSpeakerWords = {"No speakers found", "Speakers", "Unsupported speaker format {}",
                                   "Room sound: {}", "Speaker problem: {}"};

bool supports(const SoundDevice& device, bool input) {
  return input ? device.input : device.output;
}

// Finds, configures, builds and starts a stream; the status text either way.
std::string open_stream(SoundLayer& layer, bool input, const std::optional<std::string>& name,
                        const std::shared_ptr<SampleRing>& ring, const Wording& words,
                        std::unique_ptr<SoundStream>& slot) {
  auto problem = [&](const std::string& why) { return fmt::format(fmt::runtime(words.problem), why); };
  std::optional<SoundDevice> device = find_audio_device(layer, input, name);
  const bool named = name && !name->empty();
  if (!device || (named && device->name != *name)) {
    // The wanted device may have been plugged in since the layer last looked.
    layer.look_again();
    device = find_audio_device(layer, input, name);
  }
  if (!device) return problem(words.not_found);
  const std::string display = device->name.value_or(words.fallback_name);
  Result<StreamConfig> config = layer.default_config(*device, input);
  if (!config) return problem(config.error());
  std::optional<DataCallback> callback =
      input ? make_mic_callback(config->format,
                                make_mic_state(ring, config->channels, config->sample_rate))
            : make_speaker_callback(config->format, make_speaker_state(ring, config->channels,
                                                                       config->sample_rate));
  if (!callback) {
    return problem(
        fmt::format(fmt::runtime(words.unsupported), sample_format_name(config->format)));
  }
  auto stream = layer.build_stream(*device, input, *config, std::move(*callback));
  if (!stream) return problem(stream.error());
  Status started = (*stream)->play();
  if (!started) return problem(started.error());  // the stream is released here
  slot = std::move(stream.value());
  return fmt::format(fmt::runtime(words.running), display);
}

}  // namespace

std::optional<SoundDevice> find_device_by_name(const std::vector<SoundDevice>& devices,
                                               const std::string& name) {
  for (const SoundDevice& device : devices) {
    if (device.name && *device.name == name) return device;
  }
  return std::nullopt;
}

std::optional<SoundDevice> find_audio_device(SoundLayer& layer, bool input,
                                             const std::optional<std::string>& name) {
  if (name && !name->empty()) {
    std::vector<SoundDevice> candidates;
    for (SoundDevice& device : layer.devices()) {
      if (supports(device, input)) candidates.push_back(std::move(device));
    }
    if (auto found = find_device_by_name(candidates, *name)) return found;
  }
  return layer.default_device(input);
}

std::vector<std::string> list_audio_devices(SoundLayer& layer, bool input) {
  std::vector<std::string> names;
  for (const SoundDevice& device : layer.devices()) {
    if (supports(device, input) && device.name) names.push_back(*device.name);
  }
  return names;
}

std::vector<std::string> list_audio_devices(bool input) {
  std::shared_ptr<SoundLayer> layer = make_system_sound_layer();
  layer->look_again();  // every listing is a refresh: devices plugged in since then appear
  return list_audio_devices(*layer, input);
}

DeviceSwitcher::DeviceSwitcher(SoundLayerFactory layers, std::shared_ptr<SampleRing> mic_ring,
                               std::shared_ptr<SampleRing> room_ring, SharedText mic_status,
                               SharedText speaker_status)
    : layers_(std::move(layers)),
      mic_ring_(std::move(mic_ring)),
      room_ring_(std::move(room_ring)),
      mic_status_(std::move(mic_status)),
      speaker_status_(std::move(speaker_status)) {}

void DeviceSwitcher::handle(const DeviceChoice& choice) {
  if (choice.kind == DeviceChoice::Kind::Microphone) {
    choose_microphone(choice.name);
  } else {
    choose_speakers(choice.name);
  }
}

void DeviceSwitcher::choose_microphone(const std::optional<std::string>& name) {
  input_.reset();
  mic_ring_->clear();  // nothing of the old device reaches the stream
  if (!name) {
    mic_status_->set("Microphone off");
    return;
  }
  std::shared_ptr<SoundLayer> layer = layers_();
  mic_status_->set(open_stream(*layer, true, name, mic_ring_, kMicWords, input_));
}

void DeviceSwitcher::choose_speakers(const std::optional<std::string>& name) {
  output_.reset();
  // There is no "off" for the speakers: monitor_on silences the room bus instead.
  std::shared_ptr<SoundLayer> layer = layers_();
  speaker_status_->set(open_stream(*layer, false, name, room_ring_, kSpeakerWords, output_));
}

void DeviceSwitcher::close_all() {
  input_.reset();
  output_.reset();
}

void audio_devices_thread(Receiver<DeviceChoice> rx, SoundLayerFactory layers,
                          std::shared_ptr<SampleRing> mic_ring,
                          std::shared_ptr<SampleRing> room_ring, SharedText mic_status,
                          SharedText speaker_status) {
  set_thread_name("audio-devices");
  DeviceSwitcher switcher(std::move(layers), std::move(mic_ring), std::move(room_ring),
                          std::move(mic_status), std::move(speaker_status));
  while (std::optional<DeviceChoice> choice = rx.recv()) switcher.handle(*choice);
  switcher.close_all();
}

}  // namespace vesperine
