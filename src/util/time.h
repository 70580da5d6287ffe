// The process's one time base: seconds since the first call, on the monotonic clock.
// Every start time in the live state uses it; -10.0 means "long ago, nothing animating".
#pragma once

namespace vesperine {

double now_s();

}  // namespace vesperine
