// The slide strip: the deck's slides as clickable cards in a grid. UI thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "model/slide.h"

namespace vesperine {

// Draws the cards of `slides` (a copy, so a click may change the deck meanwhile) in the current
// scroll area. The selected card is scrolled to the middle once when `scroll_to_selected` is
// set (which is then cleared). Returns the index of a clicked card.
std::optional<size_t> slide_strip(const std::vector<Slide>& slides, std::optional<size_t> live,
                                  std::optional<size_t> selected, bool& scroll_to_selected);

}  // namespace vesperine
