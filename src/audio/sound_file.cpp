#include "audio/audio.h"

namespace vesperine {

void Audio::play_file(const std::string&, const std::string&, SoundKind, float, float, bool) {}

}  // namespace vesperine
