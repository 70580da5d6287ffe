#include "audio/sound_devices.h"

#include <fmt/format.h>

#include <mutex>

#include "audio/portaudio_probe.h"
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

constexpr Wording kMicWords = {kNoMicrophoneFound.data(), "Microphone",
                               "Unsupported microphone format {}", "Listening: {}",
                               "Microphone problem: {}"};
constexpr Wording kSpeakerWords = {"No speakers found", "Speakers", "Unsupported speaker format {}",
                                   "Room sound: {}", "Speaker problem: {}"};

std::string problem_text(const Wording& words, const std::string& why) {
  return fmt::format(fmt::runtime(words.problem), why);
}

bool supports(const SoundDevice& device, bool input) {
  return input ? device.input : device.output;
}

// Keeps a running input's status true to what the sound server says of its device: a device
// that goes away is a problem to show, never a reason to listen elsewhere. A change that comes
// while the stream is still starting waits for the start to be reported.
class InputHealth {
 public:
  InputHealth(SharedText status, std::string device_name)
      : status_(std::move(status)), name_(std::move(device_name)) {}

  // On the layer's thread.
  void changed(StreamHealth health) {
    std::lock_guard lock(mutex_);
    health_ = health;
    if (started_) status_->set(text_locked());
  }

  void started() {
    std::lock_guard lock(mutex_);
    started_ = true;
    status_->set(text_locked());
  }

 private:
  std::string text_locked() const {
    switch (health_) {
      case StreamHealth::Running:
        return fmt::format(fmt::runtime(kMicWords.running), name_);
      case StreamHealth::Paused:
        return problem_text(kMicWords, fmt::format("The computer paused {}. It comes back by "
                                                   "itself; if it does not, press Try again",
                                                   name_));
      case StreamHealth::DeviceGone:
        return problem_text(kMicWords, fmt::format("{} was disconnected. Plug it back in and "
                                                   "press Try again, or pick another input",
                                                   name_));
      case StreamHealth::ServerGone:
        return problem_text(kMicWords,
                            "The computer's sound system stopped. Press Try again");
    }
    return {};
  }

  const SharedText status_;
  const std::string name_;
  std::mutex mutex_;
  StreamHealth health_ = StreamHealth::Running;  // guarded by mutex_
  bool started_ = false;                          // guarded by mutex_
};

// Finds, configures, builds and starts a stream and writes the status text either way. An
// input's status then follows its device (InputHealth).
void open_stream(SoundLayer& layer, bool input, const std::optional<std::string>& name,
                 const std::shared_ptr<SampleRing>& ring, const Wording& words,
                 const SharedText& status, std::unique_ptr<SoundStream>& slot) {
  auto fail = [&](const std::string& why) { status->set(problem_text(words, why)); };
  if (Status answer = layer.answering(); !answer) return fail(answer.error() + ". Press Try again");
  std::optional<SoundDevice> device = find_audio_device(layer, input, name);
  const bool named = name && !name->empty();
  if (!device || (named && device->name != *name)) {
    // The wanted device may have been plugged in since the layer last looked.
    layer.look_again();
    device = find_audio_device(layer, input, name);
  }
  if (!device) return fail(words.not_found);
  const std::string display = device->name.value_or(words.fallback_name);
  Result<StreamConfig> config = layer.default_config(*device, input);
  if (!config) return fail(config.error());
  std::optional<DataCallback> callback =
      input ? make_mic_callback(config->format,
                                make_mic_state(ring, config->channels, config->sample_rate))
            : make_speaker_callback(config->format, make_speaker_state(ring, config->channels,
                                                                       config->sample_rate));
  if (!callback) {
    return fail(fmt::format(fmt::runtime(words.unsupported), sample_format_name(config->format)));
  }
  auto stream = layer.build_stream(*device, input, *config, std::move(*callback));
  if (!stream) return fail(stream.error());
  std::shared_ptr<InputHealth> health;
  if (input) {
    health = std::make_shared<InputHealth>(status, display);
    (*stream)->watch([health](StreamHealth now) { health->changed(now); });
  }
  Status played = (*stream)->play();
  if (!played) return fail(played.error());  // the stream is released here
  slot = std::move(stream.value());
  if (health) return health->started();
  status->set(fmt::format(fmt::runtime(words.running), display));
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

std::vector<std::string> device_names(const std::vector<SoundDevice>& devices, bool input) {
  std::vector<std::string> names;
  for (const SoundDevice& device : devices) {
    if (supports(device, input) && device.name) names.push_back(*device.name);
  }
  return names;
}

std::vector<std::string> list_audio_devices(SoundLayer& layer, bool input) {
  return device_names(layer.devices(), input);
}

SoundListing list_sound_devices() {
  SoundListing listing;
  std::vector<SoundDevice> devices;
  if (std::shared_ptr<SoundLayer> server = make_pulse_layer()) {
    devices = server->devices();  // a new layer: the server's list as it is now
  } else {
    // PortAudio's list comes from a child, so that a sound library that never answers holds
    // only the child, and this process can still start PortAudio once it answers again.
    ProbedDevices probed = probe_portaudio_devices();
    if (probed.outcome == ProbedDevices::Outcome::Silent) {
      listing.problem = std::string(kSoundSystemSilent);
      return listing;
    }
    if (probed.outcome == ProbedDevices::Outcome::Answered) {
      devices = std::move(probed.devices);
    } else {
      std::shared_ptr<SoundLayer> layer = make_portaudio_layer();
      layer->look_again();  // every listing is a refresh: devices plugged in since then appear
      if (Status answer = layer->answering(); !answer) {
        listing.problem = answer.error();
        return listing;
      }
      devices = layer->devices();
    }
  }
  listing.inputs = device_names(devices, true);
  listing.outputs = device_names(devices, false);
  return listing;
}

std::vector<std::string> list_audio_devices(bool input) {
  SoundListing listing = list_sound_devices();
  return input ? std::move(listing.inputs) : std::move(listing.outputs);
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
  open_stream(*layer, true, name, mic_ring_, kMicWords, mic_status_, input_);
}

void DeviceSwitcher::choose_speakers(const std::optional<std::string>& name) {
  output_.reset();
  // There is no "off" for the speakers: monitor_on silences the room bus instead.
  std::shared_ptr<SoundLayer> layer = layers_();
  open_stream(*layer, false, name, room_ring_, kSpeakerWords, speaker_status_, output_);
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
