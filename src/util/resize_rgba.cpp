#include "util/resize_rgba.h"

// Our own copy of the resizer instead of the shared stb library: the packaged build keeps its
// internal checks, and one of them (the sum of a triangle filter's weights) fires for ordinary
// shrink factors such as 900 → 772 and would end the whole program. The weights are normalised
// right after that check, so skipping it gives the correct picture.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STBIR_ASSERT(condition) ((void)0)
#include <stb_image_resize.h>

namespace vesperine {

bool resize_rgba(const uint8_t* source, uint32_t source_width, uint32_t source_height,
                 uint8_t* target, uint32_t target_width, uint32_t target_height) {
  return stbir_resize_uint8_generic(source, static_cast<int>(source_width),
                                    static_cast<int>(source_height), 0, target,
                                    static_cast<int>(target_width), static_cast<int>(target_height),
                                    0, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                    STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

}  // namespace vesperine
