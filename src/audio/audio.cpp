/*
 * Keeps the sound state that the operator's side, the encoders and the mixer thread share, mostly
 * by taking one lock for a short copy or edit. Sounds are only registered, marked or measured
 * here: the mixer later pulls their samples, moves their gain and removes them. Device choices
 * travel through a channel that start opens and stop_devices closes, so outside that span they are
 * dropped without an error.
 */
#include "audio/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <iterator>
#include <thread>
#include <utility>

#include "audio/mixer.h"
#include "audio/sound_devices.h"

namespace vesperine {

// Safe to repeat on the same source: the process is moved out of its slot, so a second call finds
// none. The slot's lock is released before the wait, which may take time.
void SoundSource::shut_down() {
  stop->exchange(true);
  std::unique_ptr<Subprocess> process;
  {
    std::lock_guard lock(child->mutex);
    process = std::move(child->child);
  }
  // Killing and waiting failures are of no interest: the process is gone either way.
  if (process) process->kill_and_wait();
}

Audio::Audio(FfmpegPathHandle ffmpeg_path)
    : ffmpeg_path_(ffmpeg_path ? std::move(ffmpeg_path) : make_ffmpeg_path_handle()),
      mic_status_(std::make_shared<SharedValue<std::string>>("Microphone off")),
      speaker_status_(std::make_shared<SharedValue<std::string>>("Speakers not started")) {}

// The mixer thread holds a shared pointer and never returns, so once it runs this destructor is
// not reached; it serves an Audio whose mixer never started.
Audio::~Audio() {
  std::lock_guard lock(sources_mutex_);
  for (auto& [key, source] : sources_) source.shut_down();
}

void Audio::start(const std::shared_ptr<Audio>& audio, std::optional<std::string> initial_speaker) {
  start(audio, std::move(initial_speaker), [] { return make_system_sound_layer(); });
}

void Audio::start(const std::shared_ptr<Audio>& audio, std::optional<std::string> initial_speaker,
                  SoundLayerFactory layers) {
  // A thread that cannot be started leaves the sound off; there is no message for it.
  try {
    std::thread([audio] { mixer_thread(audio); }).detach();
  } catch (const std::exception&) {
  }
  auto [tx, rx] = unbounded_channel<DeviceChoice>();
  std::promise<void> done;
  {
    std::lock_guard lock(audio->devices_tx_mutex_);
    audio->devices_tx_ = std::move(tx);
    audio->devices_done_ = done.get_future().share();
  }
  try {
    // The thread gets the rings and status texts but not the Audio itself, so it doesn't prolong
    // the Audio's life.
    std::thread([rx = std::move(rx), layers = std::move(layers), mic = audio->mic_ring_,
                 room = audio->room_ring_, mic_status = audio->mic_status_,
                 speaker_status = audio->speaker_status_, done = std::move(done)]() mutable {
      audio_devices_thread(std::move(rx), std::move(layers), mic, room, mic_status,
                           speaker_status);
      // Set only after audio_devices_thread has returned, since stop_devices takes it as the sign
      // that the thread's work is over.
      done.set_value();
    }).detach();
  } catch (const std::exception&) {
    std::lock_guard lock(audio->devices_tx_mutex_);
    // An invalid future makes stop_devices return true at once, as there is no thread to wait for.
    audio->devices_done_ = {};
  }
  // Must follow the channel's installation above, or the first choice would be dropped; it queues
  // until the thread reads it.
  audio->set_speaker_device(std::move(initial_speaker));
}

bool Audio::stop_devices(double timeout_s) {
  std::shared_future<void> done;
  {
    std::lock_guard lock(devices_tx_mutex_);
    devices_tx_.reset();  // closes the channel: the thread releases its streams and ends
    // Copied so that the wait below runs without the lock and device choices aren't held up.
    done = devices_done_;
  }
  if (!done.valid()) return true;
  return done.wait_for(std::chrono::duration<double>(timeout_s)) == std::future_status::ready;
}

void Audio::send_device_choice(DeviceChoice choice) {
  std::lock_guard lock(devices_tx_mutex_);
  if (devices_tx_) (void)devices_tx_->send(std::move(choice));  // a gone thread is ignored
}

void Audio::set_mic_device(std::optional<std::string> name) {
  send_device_choice({DeviceChoice::Kind::Microphone, std::move(name)});
}

void Audio::set_speaker_device(std::optional<std::string> name) {
  send_device_choice({DeviceChoice::Kind::Speakers, std::move(name)});
}

void Audio::fade_out(const std::string& key, float seconds) {
  std::lock_guard lock(sources_mutex_);
  auto it = sources_.find(key);
  if (it == sources_.end()) return;
  // NaN counts as the shortest fade.
  const float s = std::isnan(seconds) ? 0.01f : std::max(seconds, 0.01f);
  it->second.target = 0.0f;
  // The step is per stereo frame and sized for a fall from gain 1.0: 0.5 s gives 1/24000, so a
  // sound at gain 0.5 is silent after 0.25 s.
  it->second.step = 1.0f / (s * static_cast<float>(kSampleRate));
  it->second.fading = true;
}

bool Audio::is_playing(const std::string& key) const {
  std::lock_guard lock(sources_mutex_);
  auto it = sources_.find(key);
  return it != sources_.end() && !it->second.fading;
}

std::optional<double> Audio::position_secs(const std::string& key) const {
  std::lock_guard lock(sources_mutex_);
  auto it = sources_.find(key);
  if (it == sources_.end()) return std::nullopt;
  // Position counts frames really mixed, so 72,000 gives 1.5 s and gaps while the decoder lags add
  // nothing.
  return static_cast<double>(it->second.position) / static_cast<double>(kSampleRate);
}

std::vector<FinishedSound> Audio::take_finished() {
  std::lock_guard lock(finished_mutex_);
  return std::exchange(finished_, {});
}

void Audio::subscribe(AudioSink sink) {
  std::lock_guard lock(sinks_mutex_);
  sinks_.push_back(std::move(sink));
}

void Audio::unsubscribe(uint64_t id) {
  std::vector<AudioSink> gone;
  {
    std::lock_guard lock(sinks_mutex_);
    // A partition keeps the removed sinks intact at the tail, where std::remove_if could leave
    // moved-from ones; an unknown id leaves the tail empty.
    auto keep = std::stable_partition(sinks_.begin(), sinks_.end(),
                                      [id](const AudioSink& s) { return s.id != id; });
    std::move(keep, sinks_.end(), std::back_inserter(gone));
    sinks_.erase(keep, sinks_.end());
  }
  // `gone` releases the sending ends here, outside the lock.
}

std::optional<uint64_t> Audio::sink_backlog(uint64_t id) const {
  std::lock_guard lock(sinks_mutex_);
  for (const auto& sink : sinks_) {
    if (sink.id == id) return sink.backlog;
  }
  return std::nullopt;
}

Controls Audio::controls() const {
  std::lock_guard lock(controls_mutex_);
  return controls_;
}

// Overwrites every field, so an edit made since the caller's copy was taken is lost; edit_controls
// avoids that.
void Audio::set_controls(const Controls& controls) {
  std::lock_guard lock(controls_mutex_);
  controls_ = controls;
}

Meters Audio::meters() const {
  std::lock_guard lock(meters_mutex_);
  return meters_;
}

void Audio::insert_source(const std::string& key, SoundSource source) {
  std::optional<SoundSource> replaced;
  {
    std::lock_guard lock(sources_mutex_);
    auto it = sources_.find(key);
    if (it != sources_.end()) {
      replaced = std::move(it->second);
      it->second = std::move(source);
    } else {
      sources_.emplace(key, std::move(source));
    }
  }
  // Done after the lock is released, because the mixer needs that lock for every block and would
  // stall while the old process ends.
  if (replaced) replaced->shut_down();
}

}  // namespace vesperine
