#pragma once

#include <cstdint>

namespace vesperine {

// Resizes an RGBA picture (alpha in the fourth byte, rows packed) with a triangle filter.
// Returns false when the library refuses the sizes.
bool resize_rgba(const uint8_t* source, uint32_t source_width, uint32_t source_height,
                 uint8_t* target, uint32_t target_width, uint32_t target_height);

}  // namespace vesperine
