// Finding verses by a few remembered words. Threads: UI thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "bible/bible.h"

namespace vesperine {

// Indexes into bible.verses(), at most `limit`: verses holding the whole query as typed (case
// aside) first, then verses holding every word of it anywhere, each group in Bible order.
std::vector<size_t> search_verses(const Bible& bible, std::string_view query, size_t limit);

}  // namespace vesperine
