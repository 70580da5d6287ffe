// The sound probe: starts PortAudio, prints its device list (audio/probe_lines.h) and ends. The
// program runs it as a child with a time limit before it starts PortAudio itself, because
// PortAudio's start can wait for ever inside the sound libraries (a JACK lock left held by a
// killed process); then only this child waits, and it is ended.
#include <portaudio.h>

#include <cstdio>
#include <string>

#include "audio/alsa_quiet.h"
#include "audio/alsa_server_plugins.h"
#include "audio/probe_lines.h"
#include "util/text.h"

namespace {

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The devices of the default host API, as the program's PortAudio layer lists them.
void print_devices() {
  const PaHostApiIndex host = Pa_GetDefaultHostApi();
  const PaHostApiInfo* info = host >= 0 ? Pa_GetHostApiInfo(host) : nullptr;
  if (!info) return;
  for (int i = 0; i < info->deviceCount; ++i) {
    const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(host, i);
    const PaDeviceInfo* device = index >= 0 ? Pa_GetDeviceInfo(index) : nullptr;
    if (!device || !device->name) continue;
    print(vesperine::probe_line({vesperine::utf8_lossy(device->name), device->maxInputChannels > 0,
                                 device->maxOutputChannels > 0}));
  }
}

}  // namespace

int main() {
  vesperine::quiet_sound_library_errors();
  vesperine::leave_out_jack_devices();
  // A PortAudio that fails to start has no devices: an empty list, as in the program.
  if (Pa_Initialize() == paNoError) {
    print_devices();
    Pa_Terminate();
  }
  print(std::string(vesperine::kProbeEnd));
  return std::fflush(stdout) == 0 ? 0 : 1;
}
