#include "app/start_times.h"

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <pthread.h>
#include <unistd.h>


namespace vesperine {
namespace {

double seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// When the process began, on the boot clock (the kernel counts it in clock ticks since boot).
double process_began() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return seconds(CLOCK_BOOTTIME);
  // Field 22 is the start time; the fields after the name begin with field 3.
  size_t pos = name_end + 2;
  for (int field = 3; field < 22 && pos != std::string::npos; ++field) pos = text.find(' ', pos) + 1;
  return std::strtod(text.c_str() + pos, nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

void note_start_step(const char* step) {
  static const bool enabled = std::getenv("VESPERINE_START_TIMES") != nullptr;
  if (!enabled) return;
  static const double began = process_began();
  const double ms = (seconds(CLOCK_BOOTTIME) - began) * 1000.0;
  const double cpu_ms = seconds(CLOCK_THREAD_CPUTIME_ID) * 1000.0;
  char thread[16] = "?";
  pthread_getname_np(pthread_self(), thread, sizeof thread);
  std::fprintf(stderr, "start: %7.1f ms %-12s %s (thread cpu %.1f ms)\n", ms, thread, step, cpu_ms);
}

}  // namespace vesperine
