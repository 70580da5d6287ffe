// ALSA prints dozens of lines about absent cards and plugins to standard error whenever
// PortAudio scans the devices; on a machine without sound hardware that is normal, not news.
#include <alsa/asoundlib.h>

#include "audio/alsa_quiet.h"

namespace vesperine {
namespace {

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_sound_library_errors() { snd_lib_error_set_handler(&ignore_alsa_error); }

}  // namespace vesperine
