#include "audio/sound_devices.h"

namespace vesperine {

void audio_devices_thread(Receiver<DeviceChoice> rx, std::shared_ptr<SampleRing>,
                          std::shared_ptr<SampleRing>, SharedText, SharedText) {
  while (rx.recv()) {
  }
}

std::vector<std::string> list_audio_devices(bool) { return {}; }

}  // namespace vesperine
