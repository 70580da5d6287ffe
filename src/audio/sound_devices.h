// The "audio-devices" thread: opens and closes the microphone and the room speakers on each
// DeviceChoice and reports the result only as status texts ("Listening: {}", "Room sound: {}",
// "Microphone problem: {}", "Speaker problem: {}"). No device at all is a normal state.
// Threads: audio_devices_thread runs on its own thread; the data callbacks run on the sound
// layer's threads and touch only their own state and their ring.
#pragma once

#include <memory>

#include "audio/audio.h"

namespace vesperine {

// Runs until the channel closes; then releases both streams.
void audio_devices_thread(Receiver<DeviceChoice> rx, std::shared_ptr<SampleRing> mic_ring,
                          std::shared_ptr<SampleRing> room_ring, SharedText mic_status,
                          SharedText speaker_status);

}  // namespace vesperine
