/*
 * Formats each log line and writes it to standard error under one shared lock, so lines from
 * different threads do not mix.
 */
#include "util/log.h"

#include <cstdio>
#include <mutex>

namespace vesperine {

void log_line(LogLevel level, std::string_view component, std::string_view message) {
  static std::mutex stderr_mutex;
  // Indexed by the LogLevel value, so the order must match the enum.
  static constexpr const char* kNames[] = {"error", "warn", "info", "debug"};
  std::lock_guard lock(stderr_mutex);
  std::fprintf(stderr, "[%s] %.*s: %.*s\n", kNames[static_cast<int>(level)],
               static_cast<int>(component.size()), component.data(), static_cast<int>(message.size()),
               message.data());
}

}  // namespace vesperine
