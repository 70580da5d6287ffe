/*
 * Turns a time into text in the system's time zone through a 256-byte buffer; text that does not
 * fit comes back empty.
 */
#include "util/local_time.h"

namespace vesperine {

std::string format_local_time(const char* format, std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  char buffer[256];
  const size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}

std::string format_local_time_now(const char* format) {
  return format_local_time(format, std::time(nullptr));
}

}  // namespace vesperine
