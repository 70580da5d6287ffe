// Local date and time as text, strftime-style ("%Y-%m-%d %H-%M-%S").
#pragma once

#include <ctime>
#include <string>

namespace vesperine {

std::string format_local_time(const char* format, std::time_t when);
std::string format_local_time_now(const char* format);

}  // namespace vesperine
