/*
 * Opens Cairo and fontconfig on the first request and fills a table of function pointers from the
 * names listed in the header. The table is handed out complete or not at all, so callers check one
 * pointer for null.
 */
#include "cairo_library.h"

#include <dlfcn.h>

#include <memory>
#include <type_traits>

namespace vesperine::bench {

namespace {

std::unique_ptr<CairoLibrary> load() {
  // Never closed: the fonts and surfaces made from it live until the process ends.
  void* cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!cairo || !fontconfig) return nullptr;
  auto library = std::make_unique<CairoLibrary>();
  bool complete = true;
  const auto bind = [&complete](void* handle, auto& slot, const char* name) {
    // slot is a reference, so the reference is stripped to get the pointer type to cast to. dlsym
    // checks names only, not signatures.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
    complete = complete && slot != nullptr;
  };
#define VESPERINE_CAIRO_BIND(name, ...) bind(cairo, library->name, #name);
  VESPERINE_CAIRO_CALLS(VESPERINE_CAIRO_BIND)
#undef VESPERINE_CAIRO_BIND
#define VESPERINE_FONTCONFIG_BIND(name, ...) bind(fontconfig, library->name, #name);
  VESPERINE_FONTCONFIG_CALLS(VESPERINE_FONTCONFIG_BIND)
#undef VESPERINE_FONTCONFIG_BIND
  if (!complete) return nullptr;
  return library;
}

}  // namespace

const CairoLibrary* cairo_library() {
  static const std::unique_ptr<CairoLibrary> library = load();
  return library.get();
}

}  // namespace vesperine::bench
