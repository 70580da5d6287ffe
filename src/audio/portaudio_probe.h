// PortAudio's device list taken by a short-lived child, the sound probe program: PortAudio's
// start can wait for ever inside the sound libraries (a JACK lock that a killed process left
// held), and a child that waits too long is ended, where a thread of ours could never be.
// Threads: any; each call runs its own child.
#pragma once

#include <vector>

#include "audio/sound_layer.h"

namespace vesperine {

// How long the probe may take before the sound system counts as not answering.
inline constexpr double kProbeSeconds = 5.0;

struct ProbedDevices {
  enum class Outcome {
    Answered,     // `devices` is PortAudio's list
    Silent,       // PortAudio did not finish starting in time
    Unavailable,  // the probe program could not run; nothing is known
  };
  Outcome outcome = Outcome::Unavailable;
  std::vector<SoundDevice> devices;  // ids are positions in this list
};

ProbedDevices probe_portaudio_devices(double timeout_s = kProbeSeconds);

}  // namespace vesperine
