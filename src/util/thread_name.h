// Names the calling thread (at most 15 bytes are kept), so debuggers and `top -H` show it.
#pragma once

#include <string_view>

namespace vesperine {

void set_thread_name(std::string_view name);

}  // namespace vesperine
