// The sound device layer over the sound server's client library (libpulse, which PipeWire's
// PulseAudio layer answers too). Devices are the server's sinks (outputs) and sources (inputs),
// shown by their descriptions and opened by their names. A source that only mirrors an output
// (a "monitor") is never a microphone: it would send the room's own sound back into the stream.
// For the same reason a microphone stream may not be moved by the server: when its source goes
// away the stream ends and the device thread is told, instead of being put on another source.
// Each layer takes its list once, at its first look; a fresh layer (or look_again) lists anew.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

#include "audio/pulse_session.h"
#include "audio/sound_layer.h"
#include "util/text.h"

namespace vesperine {
namespace {

constexpr double kConnectSeconds = 3.0;
constexpr double kRequestSeconds = 3.0;
constexpr pa_usec_t kFragmentUsec = 10'000;   // one mixer block
constexpr pa_usec_t kPlaybackUsec = 40'000;   // what the server holds ahead for the speakers

struct ServerDevice {
  std::string name;  // the server's own name, by which it is opened
  std::optional<std::string> description;
  bool input = false;
  bool monitor = false;
  pa_sample_spec spec{};
};

struct Listing {
  std::vector<ServerDevice> devices;  // outputs first, then inputs, each in the server's order
  std::string default_sink;
  std::string default_source;
};

struct ListRequest {
  std::vector<ServerDevice> sinks;
  std::vector<ServerDevice> sources;
  std::string default_sink;
  std::string default_source;
};

ServerDevice server_device(const char* name, const char* description, const pa_sample_spec& spec,
                           bool input, bool monitor) {
  ServerDevice device;
  device.name = name ? name : "";
  // A device without a description is shown by its server name.
  if (description && description[0]) {
    device.description = utf8_lossy(description);
  } else if (name && name[0]) {
    device.description = utf8_lossy(name);
  }
  device.input = input;
  device.monitor = monitor;
  device.spec = spec;
  return device;
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* user) {
  if (eol != 0 || !info) return;
  static_cast<ListRequest*>(user)->sinks.push_back(
      server_device(info->name, info->description, info->sample_spec, false, false));
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* user) {
  if (eol != 0 || !info) return;
  static_cast<ListRequest*>(user)->sources.push_back(
      server_device(info->name, info->description, info->sample_spec, true,
                    info->monitor_of_sink != PA_INVALID_INDEX));
}

void on_server(pa_context*, const pa_server_info* info, void* user) {
  if (!info) return;
  auto* request = static_cast<ListRequest*>(user);
  if (info->default_sink_name) request->default_sink = info->default_sink_name;
  if (info->default_source_name) request->default_source = info->default_source_name;
}

// A failed request counts as no devices.
Listing take_listing(PulseSession& session) {
  ListRequest request;
  pa_operation* sinks = nullptr;
  pa_operation* sources = nullptr;
  pa_operation* server = nullptr;
  session.locked([&] {
    pa_context* context = session.context();
    sinks = pa_context_get_sink_info_list(context, &on_sink, &request);
    sources = pa_context_get_source_info_list(context, &on_source, &request);
    server = pa_context_get_server_info(context, &on_server, &request);
  });
  const bool ok = session.finish(sinks, kRequestSeconds) &
                  session.finish(sources, kRequestSeconds) &
                  session.finish(server, kRequestSeconds);
  Listing listing;
  if (!ok) return listing;
  listing.devices = std::move(request.sinks);
  std::move(request.sources.begin(), request.sources.end(), std::back_inserter(listing.devices));
  listing.default_sink = std::move(request.default_sink);
  listing.default_source = std::move(request.default_source);
  return listing;
}

struct CallbackState {
  DataCallback callback;
  size_t frame_bytes = 8;
  std::function<void(StreamHealth)> on_health;  // set once, under the loop lock, before playing
};

void on_readable(pa_stream* stream, size_t, void* user) {
  auto* state = static_cast<CallbackState*>(user);
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
    // No data with a length is a gap in the recording: it is skipped.
    if (data) state->callback(const_cast<void*>(data), bytes / sizeof(float));
    pa_stream_drop(stream);
  }
}

void on_writable(pa_stream* stream, size_t wanted, void* user) {
  auto* state = static_cast<CallbackState*>(user);
  while (wanted >= state->frame_bytes) {
    void* data = nullptr;
    size_t bytes = wanted;
    if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data) return;
    bytes -= bytes % state->frame_bytes;
    if (bytes == 0) {
      pa_stream_cancel_write(stream);
      return;
    }
    std::memset(data, 0, bytes);  // starts as silence
    state->callback(data, bytes / sizeof(float));
    if (pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    wanted -= std::min(bytes, wanted);
  }
}

// A stream fails when the server kills it (its device went and it may not move) or when the
// connection to the server is lost.
void on_state(pa_stream* stream, void* user) {
  auto* state = static_cast<CallbackState*>(user);
  if (!state->on_health || PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) return;
  const bool server_up = PA_CONTEXT_IS_GOOD(pa_context_get_state(pa_stream_get_context(stream)));
  state->on_health(server_up ? StreamHealth::DeviceGone : StreamHealth::ServerGone);
}

void on_suspended(pa_stream* stream, void* user) {
  auto* state = static_cast<CallbackState*>(user);
  if (!state->on_health) return;
  state->on_health(pa_stream_is_suspended(stream) == 1 ? StreamHealth::Paused
                                                       : StreamHealth::Running);
}

void on_cork_done(pa_stream*, int success, void* user) { *static_cast<int*>(user) = success; }

class PulseStream : public SoundStream {
 public:
  PulseStream(std::shared_ptr<PulseSession> session, pa_stream* stream,
              std::unique_ptr<CallbackState> state)
      : session_(std::move(session)), stream_(stream), state_(std::move(state)) {}

  ~PulseStream() override {
    session_->locked([&] {
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    });
  }

  Status play() override {
    int success = 0;
    pa_operation* operation =
        session_->locked([&] { return pa_stream_cork(stream_, 0, &on_cork_done, &success); });
    if (!session_->finish(operation, kRequestSeconds)) {
      return Error{"The sound server did not answer"};
    }
    if (!session_->locked([&] { return success; })) return Error{session_->last_error()};
    return {};
  }

  void watch(std::function<void(StreamHealth)> on_change) override {
    session_->locked([&] {
      state_->on_health = std::move(on_change);
      pa_stream_set_state_callback(stream_, &on_state, state_.get());
      pa_stream_set_suspended_callback(stream_, &on_suspended, state_.get());
    });
  }

 private:
  std::shared_ptr<PulseSession> session_;
  pa_stream* stream_;
  std::unique_ptr<CallbackState> state_;  // read by the callbacks until the stream is gone
};

class PulseLayer : public SoundLayer {
 public:
  explicit PulseLayer(std::shared_ptr<PulseSession> session) : session_(std::move(session)) {}

  void look_again() override { listing_.reset(); }

  std::vector<SoundDevice> devices() override {
    const Listing& listing = look();
    std::vector<SoundDevice> out;
    for (size_t i = 0; i < listing.devices.size(); ++i) {
      if (!listing.devices[i].monitor) out.push_back(describe(i));
    }
    return out;
  }

  // The server's default device; when that is missing (or, for an input, only mirrors an
  // output) its first device of the direction.
  std::optional<SoundDevice> default_device(bool input) override {
    const Listing& listing = look();
    const std::string& wanted = input ? listing.default_source : listing.default_sink;
    std::optional<size_t> first;
    for (size_t i = 0; i < listing.devices.size(); ++i) {
      const ServerDevice& device = listing.devices[i];
      if (device.input != input || device.monitor) continue;
      if (device.name == wanted) return describe(i);
      if (!first) first = i;
    }
    if (first) return describe(*first);
    return std::nullopt;
  }

  // The device's own rate, at most two channels, 32-bit float (the server converts).
  Result<StreamConfig> default_config(const SoundDevice& device, bool) override {
    const ServerDevice* known = find(device);
    if (!known) return Error{"The sound device is no longer there"};
    StreamConfig config;
    config.channels = std::clamp<int>(known->spec.channels, 1, 2);
    config.sample_rate = known->spec.rate > 0 ? known->spec.rate : 48000.0;
    config.format = SampleFormat::F32;
    return config;
  }

  Result<std::unique_ptr<SoundStream>> build_stream(const SoundDevice& device, bool input,
                                                    const StreamConfig& config,
                                                    DataCallback callback) override {
    const ServerDevice* known = find(device);
    if (!known) return Error{"The sound device is no longer there"};
    if (config.format != SampleFormat::F32) return Error{"Unsupported sample format"};
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = static_cast<uint32_t>(config.sample_rate);
    spec.channels = static_cast<uint8_t>(config.channels);
    auto state = std::make_unique<CallbackState>();
    state->callback = std::move(callback);
    state->frame_bytes = pa_frame_size(&spec);
    pa_stream* stream = session_->locked([&]() -> pa_stream* {
      pa_stream* made = pa_stream_new(session_->context(),
                                      input ? "Microphone" : "Room speakers", &spec, nullptr);
      if (!made) return nullptr;
      pa_buffer_attr attr;
      attr.maxlength = static_cast<uint32_t>(-1);
      attr.prebuf = static_cast<uint32_t>(-1);
      attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
      attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kPlaybackUsec, &spec));
      attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
      const auto flags =
          static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
      int connected = 0;
      if (input) {
        pa_stream_set_read_callback(made, &on_readable, state.get());
        // The server would otherwise move a microphone whose source went to its default
        // source, which may be the speakers' monitor.
        connected = pa_stream_connect_record(
            made, known->name.c_str(), &attr,
            static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE));
      } else {
        pa_stream_set_write_callback(made, &on_writable, state.get());
        connected = pa_stream_connect_playback(made, known->name.c_str(), &attr, flags, nullptr,
                                               nullptr);
      }
      if (connected < 0) {
        pa_stream_unref(made);
        return nullptr;
      }
      return made;
    });
    if (!stream) return Error{session_->last_error()};
    pa_stream_state_t state_now = PA_STREAM_UNCONNECTED;
    const bool settled = session_->wait(kRequestSeconds, [&] {
      state_now = pa_stream_get_state(stream);
      return state_now == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state_now);
    });
    // From here the stream object releases itself, also when it failed to connect.
    auto opened = std::make_unique<PulseStream>(session_, stream, std::move(state));
    if (!settled) return Error{"The sound server did not answer"};
    if (state_now != PA_STREAM_READY) {
      if (session_->locked([&] { return pa_context_errno(session_->context()); }) ==
          PA_ERR_NOENTITY) {
        return Error{"The sound device is no longer there"};
      }
      return Error{session_->last_error()};
    }
    return std::unique_ptr<SoundStream>(std::move(opened));
  }

 private:
  const Listing& look() {
    if (!listing_) listing_ = take_listing(*session_);
    return *listing_;
  }

  SoundDevice describe(size_t index) const {
    const ServerDevice& known = listing_->devices[index];
    SoundDevice device;
    device.id = static_cast<int>(index);
    device.name = known.description;
    device.input = known.input;
    device.output = !known.input;
    return device;
  }

  const ServerDevice* find(const SoundDevice& device) {
    const Listing& listing = look();
    if (device.id < 0 || static_cast<size_t>(device.id) >= listing.devices.size()) return nullptr;
    return &listing.devices[static_cast<size_t>(device.id)];
  }

  std::shared_ptr<PulseSession> session_;
  std::optional<Listing> listing_;
};

}  // namespace

std::shared_ptr<SoundLayer> make_pulse_layer() {
  std::shared_ptr<PulseSession> session = PulseSession::connect(kConnectSeconds);
  if (!session) return nullptr;
  return std::make_shared<PulseLayer>(std::move(session));
}

std::shared_ptr<SoundLayer> make_system_sound_layer() {
  if (std::shared_ptr<SoundLayer> pulse = make_pulse_layer()) return pulse;
  return make_portaudio_layer();
}

}  // namespace vesperine
