#include "audio/sound_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

#include "audio/audio.h"
#include "util/regular_file.h"
#include "util/thread_name.h"

namespace vesperine {
namespace {

constexpr size_t kReadBlockBytes = 38400;  // 100 ms of 48 kHz stereo f32

}  // namespace

std::vector<std::string> decoder_arguments(const std::string& ffmpeg, const std::string& path,
                                           bool looping) {
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin"};
  if (looping) args.insert(args.end(), {"-stream_loop", "-1"});
  // "file:" keeps the path a plain file: a name such as "Intro: Hymn.mp3" or "http:x" would
  // otherwise be taken for a protocol.
  args.insert(args.end(), {"-i", "file:" + path, "-vn", "-f", "f32le", "-ac", "2", "-ar",
                           "48000", "pipe:1"});
  return args;
}

void read_decoded_audio(Sender<DecodedBlock> sender, std::shared_ptr<std::atomic<bool>> stop,
                        int fd) {
  std::vector<unsigned char> buffer(kReadBlockBytes);
  while (!stop->load()) {
    size_t filled = 0;
    while (filled < buffer.size()) {
      const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
      if (n > 0) {
        filled += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;  // a signal is not the end of the sound
      } else {
        break;
      }
    }
    if (filled < 4) break;
    DecodedBlock samples(filled / 4);
    // f32le on a little-endian machine: the bytes are the floats.
    std::memcpy(samples.data(), buffer.data(), samples.size() * 4);
    if (!sender.send(std::move(samples))) break;
    if (filled < buffer.size()) break;
  }
  ::close(fd);
}

void Audio::play_file(const std::string& key, const std::string& path, SoundKind kind,
                      float gain, float fade_in_s, bool looping) {
  // The old sound of this key stops at once, unreported, whether or not the new one plays.
  std::optional<SoundSource> old;
  {
    std::lock_guard lock(sources_mutex_);
    auto it = sources_.find(key);
    if (it != sources_.end()) {
      old = std::move(it->second);
      sources_.erase(it);
    }
  }
  if (old) old->shut_down();

  const std::string ffmpeg = ffmpeg_path_->get();
  if (ffmpeg.empty()) return;

  auto [tx, rx] = bounded_channel<DecodedBlock>(kDecodedBlockCapacity);
  SoundSource source;
  source.rx = std::move(rx);
  source.kind = kind;
  source.target = std::isfinite(gain) ? gain : 0.0f;
  const bool fades = fade_in_s > 0.0f;  // false for NaN too
  source.gain = fades ? 0.0f : source.target;
  source.step = 1.0f / ((fades ? std::max(fade_in_s, 0.01f) : 0.01f) * kSampleRate);

  // FFmpeg would wait for ever on a FIFO or read a device without end; such a path plays as a
  // sound whose FFmpeg could not start.
  const bool plain_file = regular_file_problem(path) != OutsideFileProblem::NotARegularFile;
  SpawnOptions options;
  options.argv = decoder_arguments(ffmpeg, path, looping);
  options.pipe_stdout = true;
  options.stderr_to_null = true;
  Result<std::unique_ptr<Subprocess>> spawned =
      plain_file ? Subprocess::spawn(options) : Error{"not a plain file"};
  if (spawned) {
    std::unique_ptr<Subprocess> child = std::move(spawned.value());
    // The reader owns its own descriptor, so killing and destroying the child never closes a
    // descriptor under a read in progress.
    const int fd = ::fcntl(child->stdout_fd(), F_DUPFD_CLOEXEC, 0);
    child->close_stdout();
    {
      std::lock_guard lock(source.child->mutex);
      source.child->child = std::move(child);
    }
    if (fd >= 0) {
      try {
        std::thread([tx = std::move(tx), stop = source.stop, fd]() mutable {
          set_thread_name("sound-read");
          read_decoded_audio(std::move(tx), std::move(stop), fd);
        }).detach();
      } catch (const std::exception&) {
        ::close(fd);  // no reader: the channel closes and the sound ends as failed
      }
    }
  }
  // Without a reader (FFmpeg or the thread failed to start) the sending end is gone here, so
  // the mixer reports the sound finished after 0 s at its next block.
  tx.reset();
  insert_source(key, std::move(source));
}

}  // namespace vesperine
