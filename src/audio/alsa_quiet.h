// Silences the sound library's own error printing (ALSA on Linux). Call before scanning devices.
// Threads: call under the PortAudio lock.
#pragma once

namespace vesperine {

void quiet_sound_library_errors();

}  // namespace vesperine
