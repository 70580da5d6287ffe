// The four fonts the program carries, embedded at build time (see CMakeLists.txt).
#include <span>

#include "text/text_renderer.h"

namespace vesperine::assets {
std::span<const unsigned char> font_playfair_regular();
std::span<const unsigned char> font_figtree_regular();
std::span<const unsigned char> font_figtree_semibold();
std::span<const unsigned char> font_figtree_bold();
}  // namespace vesperine::assets

namespace vesperine {

std::span<const unsigned char> builtin_font_bytes(size_t font) {
  switch (font) {
    case kFontFigtree: return assets::font_figtree_regular();
    case kFontFigtreeSemiBold: return assets::font_figtree_semibold();
    case kFontFigtreeBold: return assets::font_figtree_bold();
    default: return assets::font_playfair_regular();
  }
}

}  // namespace vesperine
