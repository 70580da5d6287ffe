// Developer diagnostics go to standard error only; the program never writes a log file.
// Operator-facing failures are toasts and status texts, not log lines.
#pragma once

#include <fmt/format.h>

#include <string_view>

namespace vesperine {

enum class LogLevel { Error, Warn, Info, Debug };

void log_line(LogLevel level, std::string_view component, std::string_view message);

template <class... Args>
void log_warn(std::string_view component, fmt::format_string<Args...> format, Args&&... args) {
  log_line(LogLevel::Warn, component, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_info(std::string_view component, fmt::format_string<Args...> format, Args&&... args) {
  log_line(LogLevel::Info, component, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_error(std::string_view component, fmt::format_string<Args...> format, Args&&... args) {
  log_line(LogLevel::Error, component, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace vesperine
