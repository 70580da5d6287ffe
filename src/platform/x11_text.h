// Reading names and text properties from X, cleaned for listings (platform/listing_text.h).
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace vesperine::x11 {

std::string atom_name(Display* display, Atom atom);

// A text property of any type (UTF8_STRING, STRING, COMPOUND_TEXT); nullopt when absent.
std::optional<std::string> text_property(Display* display, Window window, Atom property);

}  // namespace vesperine::x11
