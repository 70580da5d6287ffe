// The sound device layer over PortAudio (through ALSA), for machines without a sound server.
// PortAudio is not thread-safe: every call below is made under one process-wide lock; the
// data callbacks make no PortAudio calls. PortAudio takes its device list when it is
// initialised; looking again means terminating and initialising it anew, which is done only
// while none of our streams is open (terminating would close them). A device id belongs to the
// list it came from: after a new list the device is found again by its name.
//
// PortAudio's start can wait for ever inside the sound libraries (JACK's client library waits on
// a lock that a killed process left held, and PortAudio asks JACK at every start). So a child,
// the sound probe, starts it first and is ended if it stalls (audio/portaudio_probe.h): while the
// probe does not answer, this process never starts PortAudio, and can start it later when the
// sound system answers again.
// The start itself runs on a thread of its own, waited for while it makes progress
// (audio/stall_watch.h); one that stalls keeps PortAudio unusable in this process (PortAudio's own
// state stays held), and every use then says the sound system did not answer instead of waiting.
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "audio/alsa_quiet.h"
#include "audio/alsa_server_plugins.h"
#include "audio/portaudio_probe.h"
#include "audio/stall_watch.h"
#include "audio/sound_layer.h"
#include "util/text.h"

namespace vesperine {
namespace {

std::mutex& portaudio_lock() {
  static auto* mutex = new std::mutex;  // never destroyed: streams may close during exit
  return *mutex;
}

// Told when a start has returned; waited on with portaudio_lock().
std::condition_variable& start_returned() {
  static auto* changed = new std::condition_variable;  // never destroyed, like the lock
  return *changed;
}

std::string error_text(PaError error) {
  if (error == paUnanticipatedHostError) {
    const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
    if (info && info->errorText && info->errorText[0]) return utf8_lossy(info->errorText);
  }
  const char* text = Pa_GetErrorText(error);
  return text ? utf8_lossy(text) : "Unknown sound device error";
}

enum class Start {
  NotStarted,
  Starting,  // Pa_Initialize has not returned (yet)
  Ready,
  Failed,    // PortAudio would not start: no devices until the next look
};

// PortAudio's process-wide state; guarded by portaudio_lock().
struct PortAudioState {
  Start start = Start::NotStarted;
  int open_streams = 0;
  int list_number = 0;  // counts the device lists taken
  pid_t start_thread = 0;  // the thread of a start under way, once it runs
  bool start_stalled = false;  // a start under way was given up on
};

PortAudioState& state_locked() {
  static auto* state = new PortAudioState;  // never destroyed, like the lock
  return *state;
}

void start_portaudio() {
  {
    std::lock_guard lock(portaudio_lock());
    state_locked().start_thread = current_thread_id();
  }
  const PaError error = Pa_Initialize();
  std::lock_guard lock(portaudio_lock());
  PortAudioState& state = state_locked();
  state.start = error == paNoError ? Start::Ready : Start::Failed;
  ++state.list_number;
  start_returned().notify_all();
}

// Waits for a start under way while its thread makes progress; false when it stalled.
bool wait_for_start(std::unique_lock<std::mutex>& lock) {
  PortAudioState& state = state_locked();
  StallWatch watch;
  while (state.start == Start::Starting && !state.start_stalled) {
    // Before its thread runs, the start counts as making progress.
    const std::optional<uint64_t> ticks =
        state.start_thread != 0 ? own_thread_cpu_ticks(state.start_thread) : std::optional<uint64_t>(0);
    if (watch.given_up(ticks)) {
      state.start_stalled = true;
      break;
    }
    start_returned().wait_for(lock, std::chrono::milliseconds(100));
  }
  return state.start != Start::Starting;
}

// Starts PortAudio when it is not: true when it runs, false when it would not start (then there
// are no devices), an error when the sound system did not answer. `lock` holds portaudio_lock();
// it is let go only while waiting for the start thread.
Result<bool> ready(std::unique_lock<std::mutex>& lock) {
  PortAudioState& state = state_locked();
  if (state.start == Start::NotStarted) {
    if (probe_portaudio_devices().outcome == ProbedDevices::Outcome::Silent) {
      return Error{std::string(kSoundSystemSilent)};
    }
    quiet_sound_library_errors();
    leave_out_jack_devices();
    state.start = Start::Starting;
    state.start_thread = 0;
    state.start_stalled = false;
    try {
      std::thread(start_portaudio).detach();
    } catch (const std::exception&) {
      state.start = Start::Failed;
    }
  }
  if (!wait_for_start(lock)) return Error{std::string(kSoundSystemSilent)};
  return state.start == Start::Ready;
}

bool usable(std::unique_lock<std::mutex>& lock) {
  Result<bool> started = ready(lock);
  return started && *started;
}

// Drops the device list so that the next use takes a new one; not while a stream is open, nor
// while a start has not returned.
void forget_devices_locked() {
  PortAudioState& state = state_locked();
  if (state.open_streams > 0 || state.start == Start::Starting) return;
  if (state.start == Start::Ready) Pa_Terminate();
  state.start = Start::NotStarted;
}

PaSampleFormat pa_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::I32: return paInt32;
    case SampleFormat::I16: return paInt16;
    case SampleFormat::I8: return paInt8;
    case SampleFormat::U8: return paUInt8;
    case SampleFormat::I24: return paInt24;
    default: return paFloat32;
  }
}

size_t sample_bytes(SampleFormat format) {
  switch (format) {
    case SampleFormat::I16:
    case SampleFormat::U16: return 2;
    default: return 4;
  }
}

struct CallbackState {
  DataCallback callback;
  int channels = 2;
  bool input = false;
  size_t bytes_per_sample = 4;
};

int stream_callback(const void* input, void* output, unsigned long frames,
                    const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
  auto* state = static_cast<CallbackState*>(user);
  const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(state->channels);
  if (state->input) {
    if (input) state->callback(const_cast<void*>(input), count);
  } else if (output) {
    std::memset(output, 0, count * state->bytes_per_sample);  // starts as silence
    state->callback(output, count);
  }
  return paContinue;
}

class PortAudioStream : public SoundStream {
 public:
  // Made with portaudio_lock() held.
  PortAudioStream(PaStream* stream, std::unique_ptr<CallbackState> state)
      : stream_(stream), state_(std::move(state)) {
    ++state_locked().open_streams;
  }
  ~PortAudioStream() override {
    std::lock_guard lock(portaudio_lock());
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
    --state_locked().open_streams;
  }

  Status play() override {
    std::lock_guard lock(portaudio_lock());
    const PaError error = Pa_StartStream(stream_);
    if (error != paNoError) return Error{error_text(error)};
    return {};
  }

 private:
  PaStream* stream_;
  std::unique_ptr<CallbackState> state_;  // read by the callback until the stream is closed
};

class PortAudioLayer : public SoundLayer {
 public:
  void look_again() override {
    std::lock_guard lock(portaudio_lock());
    forget_devices_locked();
  }

  Status answering() override {
    std::unique_lock lock(portaudio_lock());
    Result<bool> started = ready(lock);
    if (!started) return Error{started.error()};
    return {};
  }

  std::vector<SoundDevice> devices() override {
    std::vector<SoundDevice> out;
    std::unique_lock lock(portaudio_lock());
    if (!usable(lock)) return out;
    list_number_ = state_locked().list_number;
    const PaHostApiIndex host = Pa_GetDefaultHostApi();
    const PaHostApiInfo* info = host >= 0 ? Pa_GetHostApiInfo(host) : nullptr;
    if (!info) return out;
    for (int i = 0; i < info->deviceCount; ++i) {
      const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(host, i);
      if (index >= 0) out.push_back(describe_locked(index));
    }
    return out;
  }

  std::optional<SoundDevice> default_device(bool input) override {
    std::unique_lock lock(portaudio_lock());
    if (!usable(lock)) return std::nullopt;
    list_number_ = state_locked().list_number;
    const PaHostApiIndex host = Pa_GetDefaultHostApi();
    const PaHostApiInfo* info = host >= 0 ? Pa_GetHostApiInfo(host) : nullptr;
    if (!info) return std::nullopt;
    const PaDeviceIndex index = input ? info->defaultInputDevice : info->defaultOutputDevice;
    if (index == paNoDevice || index < 0) return std::nullopt;
    return describe_locked(index);
  }

  // The device's own rate, at most two channels, 32-bit float (PortAudio converts).
  Result<StreamConfig> default_config(const SoundDevice& device, bool input) override {
    std::unique_lock lock(portaudio_lock());
    const PaDeviceIndex index = current_index(lock, device, input);
    const PaDeviceInfo* info = index >= 0 ? Pa_GetDeviceInfo(index) : nullptr;
    if (!info) return Error{"The sound device is no longer there"};
    const int channels = input ? info->maxInputChannels : info->maxOutputChannels;
    if (channels <= 0) {
      return Error{input ? "The device has no inputs" : "The device has no outputs"};
    }
    StreamConfig config;
    config.channels = std::min(channels, 2);
    config.sample_rate = info->defaultSampleRate > 0 ? info->defaultSampleRate : 48000.0;
    config.format = SampleFormat::F32;
    return config;
  }

  Result<std::unique_ptr<SoundStream>> build_stream(const SoundDevice& device, bool input,
                                                    const StreamConfig& config,
                                                    DataCallback callback) override {
    auto state = std::make_unique<CallbackState>();
    state->callback = std::move(callback);
    state->channels = config.channels;
    state->input = input;
    state->bytes_per_sample = sample_bytes(config.format);
    std::unique_lock lock(portaudio_lock());
    const PaDeviceIndex index = current_index(lock, device, input);
    const PaDeviceInfo* info = index >= 0 ? Pa_GetDeviceInfo(index) : nullptr;
    if (!info) return Error{"The sound device is no longer there"};
    PaStreamParameters params{};
    params.device = index;
    params.channelCount = config.channels;
    params.sampleFormat = pa_format(config.format);
    params.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
    PaStream* stream = nullptr;
    const PaError error =
        Pa_OpenStream(&stream, input ? &params : nullptr, input ? nullptr : &params,
                      config.sample_rate, paFramesPerBufferUnspecified, paNoFlag,
                      &stream_callback, state.get());
    if (error != paNoError) return Error{error_text(error)};
    return std::unique_ptr<SoundStream>(
        std::make_unique<PortAudioStream>(stream, std::move(state)));
  }

 private:
  // The device's index in PortAudio's current list: its own when that list is the one it came
  // from, else the first device of the same name and direction; -1 when there is none.
  PaDeviceIndex current_index(std::unique_lock<std::mutex>& lock, const SoundDevice& device, bool input) {
    if (!usable(lock)) return -1;
    if (state_locked().list_number == list_number_) return device.id;
    if (!device.name) return -1;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const SoundDevice found = describe_locked(i);
      if (found.name == device.name && (input ? found.input : found.output)) return i;
    }
    return -1;
  }

  static SoundDevice describe_locked(PaDeviceIndex index) {
    SoundDevice device;
    device.id = index;
    if (const PaDeviceInfo* info = Pa_GetDeviceInfo(index)) {
      if (info->name) device.name = utf8_lossy(info->name);
      device.input = info->maxInputChannels > 0;
      device.output = info->maxOutputChannels > 0;
    }
    return device;
  }

  int list_number_ = 0;  // the list this layer's device ids came from
};

}  // namespace

std::shared_ptr<SoundLayer> make_portaudio_layer() { return std::make_shared<PortAudioLayer>(); }

}  // namespace vesperine
