#include "audio/portaudio_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "audio/probe_lines.h"
#include "audio/stall_watch.h"
#include "util/subprocess.h"

namespace vesperine {
namespace {

constexpr const char* kProbeName = "vesperine-sound-probe";

// Beside the running program; else where the build put it (a test program is not beside it).
std::string probe_path() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n > 0 && static_cast<size_t>(n) < sizeof buffer) {
    const std::filesystem::path beside =
        std::filesystem::path(std::string(buffer, static_cast<size_t>(n))).parent_path() / kProbeName;
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return VESPERINE_SOUND_PROBE_BUILT;
}

// The probe's standard output to its end; none when it stalled (it is then ended).
std::optional<std::string> probe_output(Subprocess& probe) {
  std::string out;
  StallWatch watch;
  char buffer[4096];
  while (probe.stdout_fd() >= 0) {
    if (watch.given_up(process_cpu_ticks(probe.pid()))) {
      probe.kill_and_wait();
      return std::nullopt;
    }
    pollfd ready{probe.stdout_fd(), POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t n = ::read(probe.stdout_fd(), buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      probe.close_stdout();
    }
  }
  // Its output is complete; a child that does not end by itself now is ended.
  if (!probe.wait_for(kStallSeconds)) probe.kill_and_wait();
  return out;
}

}  // namespace

ProbedDevices probe_portaudio_devices() {
  ProbedDevices probed;
  SpawnOptions options;
  options.argv = {probe_path()};
  options.pipe_stdout = true;
  options.stderr_to_null = true;  // the sound libraries' chatter; only the list counts
  auto spawned = Subprocess::spawn(options);
  if (!spawned) return probed;
  std::optional<std::string> out = probe_output(*spawned.value());
  if (!out) {
    probed.outcome = ProbedDevices::Outcome::Silent;
    return probed;
  }
  // The exit status is not asked: a leak checker in the child may change it after the list.
  std::optional<std::vector<ProbeLine>> lines = parse_probe_lines(*out);
  if (!lines) return probed;
  probed.outcome = ProbedDevices::Outcome::Answered;
  for (ProbeLine& line : *lines) {
    SoundDevice device;
    device.id = static_cast<int>(probed.devices.size());
    device.name = std::move(line.name);
    device.input = line.input;
    device.output = line.output;
    probed.devices.push_back(std::move(device));
  }
  return probed;
}

}  // namespace vesperine
