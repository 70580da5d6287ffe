#include <alsa/asoundlib.h>

#include <cstring>
#include <vector>

#include "audio/alsa_server_plugins.h"

namespace vesperine {

// ALSA keeps the configuration it read until one of its files changes, so the change lasts for
// the next device scan; it is made again before every scan in case ALSA read the files anew.
void leave_out_jack_devices() {
  if (snd_config_update() < 0 || snd_config == nullptr) return;
  snd_config_t* pcms = nullptr;
  if (snd_config_search(snd_config, "pcm", &pcms) < 0) return;
  std::vector<snd_config_t*> jack_devices;
  snd_config_iterator_t it;
  snd_config_iterator_t next;
  snd_config_for_each(it, next, pcms) {
    snd_config_t* device = snd_config_iterator_entry(it);
    snd_config_t* type = nullptr;
    const char* name = nullptr;
    if (snd_config_search(device, "type", &type) >= 0 && snd_config_get_string(type, &name) >= 0 &&
        name != nullptr && std::strcmp(name, "jack") == 0) {
      jack_devices.push_back(device);
    }
  }
  for (snd_config_t* device : jack_devices) snd_config_delete(device);
}

}  // namespace vesperine
