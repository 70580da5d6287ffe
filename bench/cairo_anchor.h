// Cairo's time for one render of both outputs of a scene, kept by the Cairo benchmarks
// (bench_cairo_anchor.cpp) so that a scene benchmark run after them in the same process can
// give its own time as a multiple of Cairo's.
#pragma once

#include <optional>

#include "model/live_state.h"

namespace vesperine::bench {

void note_cairo_render_ns(const LiveState& live, double ns);
// Nanoseconds per render Cairo took for this very live state, if it was measured.
std::optional<double> cairo_render_ns(const LiveState& live);

}  // namespace vesperine::bench
