/*
 * Measures seconds on a steady clock from an origin fixed once, at the first call.
 */
#include "util/time.h"

#include <chrono>

namespace vesperine {

double now_s() {
  using clock = std::chrono::steady_clock;
  static const clock::time_point origin = clock::now();
  return std::chrono::duration<double>(clock::now() - origin).count();
}

}  // namespace vesperine
