// What one output could not show whole of the on-air texts the operator turned on, as its last
// settled render found it: the cards of the graphics tab say so instead of showing them as on
// air.
#pragma once

#include <array>

namespace vesperine {

struct WaitingTexts {
  bool lower_third = false;   // on, but not drawn: no room clear of the slide's text
  bool captions = false;      // likewise for the caption box
  bool captions_cut = false;  // drawn, but the newest caption shows only its last lines

  friend bool operator==(const WaitingTexts&, const WaitingTexts&) = default;
};

// Per output: 0 the in-church screen, 1 the stream.
using OutputsWaiting = std::array<WaitingTexts, 2>;

}  // namespace vesperine
