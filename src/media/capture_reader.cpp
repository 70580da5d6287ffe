#include "media/capture_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include "media/key_numbers.h"
#include "util/numeric.h"
#include "util/regular_file.h"
#include "util/text.h"
#include "util/thread_name.h"

namespace vesperine {

namespace {

enum class ReadOutcome { Full, Ended, TimedOut };

// Reads exactly `size` bytes. With a deadline (steady clock), gives up when it passes before
// the buffer is full.
ReadOutcome read_exact(int fd, uint8_t* data, size_t size,
                       std::optional<std::chrono::steady_clock::time_point> deadline) {
  size_t done = 0;
  while (done < size) {
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ReadOutcome::TimedOut;
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
      if (ready < 0 && errno != EINTR) return ReadOutcome::Ended;
      if (ready <= 0) continue;
    }
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ReadOutcome::Ended;
    done += static_cast<size_t>(n);
  }
  return ReadOutcome::Full;
}

// Takes a descriptor away from the process object: the reader and the watcher own their ends,
// so a manager that kills the process never closes a descriptor under a blocked read.
int take_fd(int fd) { return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void kill_slot_process(ProcessSlot& slot) {
  if (auto process = slot.take()) process->kill_and_wait();
}

bool is_screen_device(std::string_view device) {
  return device.size() >= 7 && (device.starts_with("screen:") || device.starts_with("window:"));
}

// A camera that opens but sends no picture is told to the camera scan, which then offers the
// operator help; the remaining candidates are still tried.
void note_camera_stall(const CaptureJob& job) {
  if (job.device && job.lookup && !is_screen_device(*job.device)) {
    job.lookup->note_camera_stalled(*job.device);
  }
}

// A file that is there but is no plain file; a missing one is left to FFmpeg, whose message
// names it.
bool unusable_input_file(const std::string& path) {
  return regular_file_problem(path) == OutsideFileProblem::NotARegularFile;
}

std::vector<CaptureCandidate> device_candidates(const CaptureJob& job) {
  const std::string& device = *job.device;
  if (job.lookup) job.lookup->refresh_device_cache(job.ffmpeg_path);
  const bool screen = is_screen_device(device);
  const unsigned count =
      screen ? job.inputs->screen_candidate_count() : job.inputs->camera_candidate_count();
  const bool pointer = show_mouse_pointer();
  std::vector<CaptureCandidate> candidates;
  for (unsigned n = 0; n < count; ++n) {
    candidates.push_back(capture_input_args(device, n, *job.inputs, job.lookup.get(), pointer));
  }
  return candidates;
}

// Older window ids carry four numbers: x, y, w, h, cut from the screen by FFmpeg.
std::optional<std::string> legacy_window_crop(std::string_view rest) {
  std::vector<long long> numbers;
  size_t start = 0;
  for (;;) {
    const size_t comma = rest.find(',', start);
    const std::string_view piece = rest.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (const auto value = read_key_float(trim(piece))) {
      numbers.push_back(saturate_round<long long>(*value));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (numbers.size() != 4) return std::nullopt;
  auto side = [](long long v) { return v <= 16 ? 16 : v - (v % 2); };
  auto edge = [](long long v) { return v < 0 ? 0 : v; };
  return "crop=" + std::to_string(side(numbers[2])) + ":" + std::to_string(side(numbers[3])) + ":" +
         std::to_string(edge(numbers[0])) + ":" + std::to_string(edge(numbers[1]));
}

}  // namespace

std::string capture_base_filter(uint32_t width, uint32_t height) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  return "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
         ":(ow-iw)/2:(oh-ih)/2,format=rgba";
}

std::string ffmpeg_file_input(std::string_view path) {
  std::string absolute(path);
  if (!absolute.starts_with('/')) {
    std::error_code error;
    auto full = std::filesystem::absolute(std::filesystem::path(absolute), error);
    absolute = error ? "./" + absolute : full.string();
  }
  return "file:" + absolute;
}

std::string screen_device_index(std::string_view spec, std::string_view label,
                                const CaptureDeviceLookup* lookup) {
  auto find = [&](const std::string& name) -> std::optional<std::string> {
    if (lookup == nullptr) return std::nullopt;
    return lookup->device_index_for_name(name);
  };
  if (!spec.empty() && spec.front() == '@') {
    const std::string rest(spec.substr(1));
    if (auto index = find("Capture screen " + rest)) return *index;
    return rest;
  }
  if (label.size() >= 7 && label.starts_with("Screen ")) {
    if (const auto number = read_key_unsigned(trim(label.substr(7)))) {
      const uint64_t n = *number == 0 ? 0 : *number - 1;
      if (auto index = find("Capture screen " + std::to_string(n))) return *index;
    }
  }
  return std::string(spec);
}

CaptureCandidate capture_input_args(std::string_view device, unsigned n,
                                    const CaptureInputs& inputs, const CaptureDeviceLookup* lookup,
                                    bool pointer) {
  std::string_view name = device;
  std::string_view label;
  if (const size_t bar = device.find('|'); bar != std::string_view::npos) {
    name = device.substr(0, bar);
    label = device.substr(bar + 1);
  }
  CaptureCandidate candidate;
  if (name.size() >= 7 && name.starts_with("screen:")) {
    candidate.args =
        inputs.screen_input(screen_device_index(name.substr(7), label, lookup), n, pointer);
    return candidate;
  }
  if (name.size() >= 7 && name.starts_with("window:")) {
    const std::string_view spec = name.substr(7);
    const size_t comma = spec.find(',');
    const std::string_view first = spec.substr(0, comma);
    candidate.args = inputs.screen_input(screen_device_index(first, "", lookup), n, pointer);
    if (comma != std::string_view::npos)
      candidate.extra_filter = legacy_window_crop(spec.substr(comma + 1));
    return candidate;
  }
  std::string input(name);
  if (lookup != nullptr) {
    if (auto index = lookup->device_index_for_name(std::string(label))) input = *index;
  }
  candidate.args = inputs.camera_input(input, n);
  return candidate;
}

std::vector<std::string> capture_command(const CaptureJob& job, const CaptureCandidate& candidate) {
  std::vector<std::string> argv{job.ffmpeg_path, "-hide_banner", "-loglevel", "error", "-nostdin"};
  if (job.nobuffer) {
    argv.push_back("-fflags");
    argv.push_back("nobuffer");
  }
  argv.insert(argv.end(), candidate.args.begin(), candidate.args.end());
  const std::string filter =
      candidate.extra_filter ? *candidate.extra_filter + "," + job.base_filter : job.base_filter;
  for (const char* arg : {"-an", "-vf"}) argv.emplace_back(arg);
  argv.push_back(filter);
  for (const char* arg : {"-r", "30", "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"}) {
    argv.emplace_back(arg);
  }
  return argv;
}

void run_capture_source(CaptureJob job) {
  set_thread_name("media-read");
  const std::vector<CaptureCandidate> candidates =
      job.device ? device_candidates(job) : job.candidates;
  const size_t frame_bytes = size_t{job.width} * job.height * 4;
  if (frame_bytes == 0) return;
  if (job.input_file && unusable_input_file(*job.input_file)) {
    job.messages->set(job.key, std::string(capture_text::kVideoUnreadable));
    return;
  }

  for (size_t index = 0; index < candidates.size(); ++index) {
    if (job.stop->load()) return;
    if (candidates[index].args.empty()) {  // a screen that is not connected: nothing to open
      job.messages->set(job.key, std::string(capture_text::kScreenGone));
      return;
    }
    const bool last = index + 1 == candidates.size();
    SpawnOptions options;
    options.argv = capture_command(job, candidates[index]);
    options.pipe_stdout = true;
    options.pipe_stderr = true;
    auto spawned = Subprocess::spawn(options);
    if (!spawned) {
      job.messages->set(job.key, std::string(capture_text::kCouldNotStart));
      return;
    }
    std::unique_ptr<Subprocess> process = std::move(spawned.value());
    const int out_fd = take_fd(process->stdout_fd());
    const int err_fd = take_fd(process->stderr_fd());
    process->close_stdout();
    process->close_stderr();
    // The watcher is joined once its FFmpeg is dead, so a failed candidate's last complaint is
    // stored before the next candidate's first frame clears the message.
    std::thread watcher;
    if (err_fd >= 0) {
      try {
        watcher = std::thread(watch_capture_errors, err_fd, job.messages, job.key,
                              MessagePlatform::Linux);
      } catch (const std::system_error&) {
        ::close(err_fd);  // no watcher: FFmpeg's complaints go unread, the pictures still flow
      }
    }
    auto finish = [&] {
      kill_slot_process(*job.process);
      if (out_fd >= 0) ::close(out_fd);
      if (watcher.joinable()) watcher.join();
    };
    job.process->put(std::move(process));
    if (job.stop->load() || out_fd < 0) {
      finish();
      return;
    }

    // Before the first frame a candidate has a deadline when another one could follow: a
    // device that opens but never sends a picture must not hold up the rest.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (!last) {
      deadline = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(job.first_frame_deadline_s));
    }
    uint64_t frames = 0;
    uint64_t seen_stamp = 0;  // the message there at the previous frame
    for (;;) {
      std::vector<uint8_t> pixels(frame_bytes);
      const ReadOutcome outcome =
          read_exact(out_fd, pixels.data(), frame_bytes, frames == 0 ? deadline : std::nullopt);
      if (outcome == ReadOutcome::TimedOut && index == 0) note_camera_stall(job);
      if (outcome != ReadOutcome::Full) break;
      if (frames++ == 0) {
        job.messages->erase_passing(job.key);
      } else {
        // A complaint that a later frame followed is over: the pictures flow again.
        const uint64_t stamp = job.messages->stamp(job.key);
        if (stamp != 0 && stamp == seen_stamp) job.messages->erase_stamped(job.key, stamp);
        seen_stamp = stamp;
      }
      job.frame->put(make_capture_frame(std::move(pixels), job.width, job.height));
      if (job.stop->load()) break;
      // A video cut short ends here, on its last picture, as a video that ended does: a
      // looping one would otherwise freeze for the rest of its promised length, then start over.
      if (job.input_file && job.messages->lasting(job.key)) break;
    }
    finish();
    if (frames > 0 || last || job.stop->load()) return;
  }
}

}  // namespace vesperine
