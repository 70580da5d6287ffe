// Which outputs an operator action goes to.
#pragma once

#include <array>
#include <cstdint>

namespace vesperine {

struct LiveState;

// The operator's "Clicks go to" choice.
enum class ClickTarget : uint8_t { Both = 0, ScreenOnly = 1, StreamOnly = 2 };

// First argument of the black and clean-view toggles: one output, or "not given" (the B and C
// keys), in which case the ClickTarget decides.
enum class OutputSel : uint8_t { Screen = 0, Stream = 1, NotGiven = 2 };

// Outputs 0 and 1: which of them an action changes.
using OutputChoice = std::array<bool, 2>;

// Same-picture mode sends every action to both outputs; otherwise the target decides.
OutputChoice chosen_outputs(const LiveState& live, ClickTarget target);
OutputChoice chosen_outputs(const LiveState& live, OutputSel sel, ClickTarget target);

}  // namespace vesperine
