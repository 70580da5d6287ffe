// PortAudio's device list taken by a short-lived child, the sound probe program: PortAudio's
// start can wait for ever inside the sound libraries (a JACK lock that a killed process left
// held), and a child that waits is ended, where a thread of ours could never be. The child counts
// as waiting once it has used no processor time for a few seconds (audio/stall_watch.h).
// Threads: any; each call runs its own child.
#pragma once

#include <vector>

#include "audio/sound_layer.h"

namespace vesperine {

struct ProbedDevices {
  enum class Outcome {
    Answered,     // `devices` is PortAudio's list
    Silent,       // PortAudio did not finish starting: it stalled
    Unavailable,  // the probe program could not run; nothing is known
  };
  Outcome outcome = Outcome::Unavailable;
  std::vector<SoundDevice> devices;  // ids are positions in this list
};

ProbedDevices probe_portaudio_devices();

}  // namespace vesperine
