// Text that goes into one field of a tab-separated listing line (device names, window titles):
// valid UTF-8, with every control character (tab, line feed, carriage return ...) turned into a
// space, so no name can add a field or a line.
#pragma once

#include <string>
#include <string_view>

namespace vesperine {

std::string clean_listing_text(std::string_view bytes);

}  // namespace vesperine
