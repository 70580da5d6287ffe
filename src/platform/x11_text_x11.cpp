/*
 * Turns X atoms and window properties into cleaned UTF-8. A property's stored encoding picks its
 * decoder, and each result passes through clean_listing_text before it is returned. Buffers that
 * Xlib allocates are copied and then freed here.
 */
#include "platform/x11_text.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/listing_text.h"
#include "util/text.h"

namespace vesperine::x11 {

std::string atom_name(Display* display, Atom atom) {
  if (atom == None) return {};
  char* name = XGetAtomName(display, atom);
  if (!name) return {};
  std::string text = clean_listing_text(name);
  XFree(name);
  return text;
}

std::optional<std::string> text_property(Display* display, Window window, Atom property) {
  XTextProperty prop{};
  if (!XGetTextProperty(display, window, &prop, property) || !prop.value) return std::nullopt;
  std::string text;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (prop.encoding == utf8) {
    text.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
  } else if (prop.encoding == XA_STRING) {
    // A Latin-1 byte equals its code point, so 0xE9 is appended as the two bytes C3 A9.
    for (unsigned long i = 0; i < prop.nitems; ++i) utf8_append(text, prop.value[i]);  // Latin-1
  } else {
    char** list = nullptr;
    int count = 0;
    // A positive result counts characters that could not be converted, with the list still filled;
    // only negative codes are errors. Those leave an empty string, not nullopt.
    if (Xutf8TextPropertyToTextList(display, &prop, &list, &count) >= Success && list) {
      for (int i = 0; i < count; ++i) text += list[i];
      XFreeStringList(list);
    }
  }
  XFree(prop.value);
  return clean_listing_text(text);
}

}  // namespace vesperine::x11
