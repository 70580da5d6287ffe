// Putting a new deck in place of the current one: the one way the library's tabs change what
// the slide strip shows. UI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/slide.h"

namespace vesperine {

struct App;

// The deck becomes `slides` under `title` with nothing live; `selected` is highlighted and,
// when given, scrolled into view once. Nothing goes on air.
void replace_deck(App& app, std::string title, std::vector<Slide> slides, std::optional<size_t> selected);

}  // namespace vesperine
