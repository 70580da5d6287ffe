#include "audio/portaudio_probe.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "audio/probe_lines.h"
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

}  // namespace

ProbedDevices probe_portaudio_devices(double timeout_s) {
  ProbedDevices probed;
  // Its standard error is the sound libraries' chatter; only the list counts.
  auto run = run_and_capture({probe_path()}, timeout_s);
  if (!run) return probed;
  if (run->timed_out) {
    probed.outcome = ProbedDevices::Outcome::Silent;
    return probed;
  }
  // The exit status is not asked: a leak checker in the child may change it after the list.
  std::optional<std::vector<ProbeLine>> lines = parse_probe_lines(run->out);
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
