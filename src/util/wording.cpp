/*
 * Picks singular or plural wording for a count and joins names into a readable list.
 */
#include "util/wording.h"

#include <fmt/format.h>

namespace vesperine {

std::string_view one_or_many(size_t count, std::string_view one, std::string_view many) {
  return count == 1 ? one : many;
}

std::string count_of(size_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, one_or_many(count, one, many));
}

std::string join_names(const std::vector<std::string>& names, std::string_view last_joint) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 adds a comma and i = 2 the joint; with two, i = 1 is already the
    // last.
    if (i > 0) out += i + 1 == names.size() ? fmt::format(" {} ", last_joint) : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace vesperine
