/*
 * Turns an output window's mode into a short text, adding the display index only for Full.
 */
#include "app/app_types.h"

namespace vesperine {

std::string OutputWindowMode::debug_text() const {
  switch (kind) {
    case Kind::Window: return "Window";
    case Kind::Mini: return "Mini";
    case Kind::Full: return "Full(" + std::to_string(display) + ")";
    case Kind::Closed: break;
  }
  return {};
}

}  // namespace vesperine
