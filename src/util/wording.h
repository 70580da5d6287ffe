// Counts and lists of names as the operator reads them: "1 slide", "3 slides", "A, B and C".
// Every text that shows a number of things or names several of them goes through here, so
// none reads "1 slides" or "A, B, C".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesperine {

// `one` when count is 1, otherwise `many` (0 takes the plural: "0 slides").
std::string_view one_or_many(size_t count, std::string_view one, std::string_view many);

// "1 verse", "0 verses", "12 verses".
std::string count_of(size_t count, std::string_view one, std::string_view many);

// "A", "A and B", "A, B and C"; `last_joint` is the word before the last name ("and", "or").
std::string join_names(const std::vector<std::string>& names, std::string_view last_joint = "and");

}  // namespace vesperine
