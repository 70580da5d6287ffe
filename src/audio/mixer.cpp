#include "audio/mixer.h"

#include <cmath>

namespace vesperine {

float soft_clip(float v) {
  if (!std::isfinite(v)) return 0.0f;
  const float a = std::fabs(v);
  if (a <= 0.9f) return v;
  return std::copysign(0.9f + 0.1f * std::tanh((a - 0.9f) * 10.0f), v);
}

uint64_t Mixer::wake(double) { return 0; }
void Mixer::make_block() {}
void mixer_thread(std::shared_ptr<Audio>) {}

}  // namespace vesperine
