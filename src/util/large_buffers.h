// Large buffers (decoded pictures, fitted pictures, video and output frames) come and go all
// through a service, in many sizes and from many threads. The C library's allocator keeps the
// memory of freed ones in its pools for reuse, and pictures of other sizes leave it scattered
// there: over a long break of rotating picture and video ads the program came to hold hundreds
// of megabytes it no longer used. With this, every buffer of at least kLargeBufferBytes is a
// mapping of its own, given back to the system as soon as it is freed.
#pragma once

#include <cstddef>

namespace vesperine {

inline constexpr size_t kLargeBufferBytes = size_t{1} << 20;

// Call once at start, before other threads run. Smaller allocations keep the allocator's pools.
void return_large_buffers_to_system();

}  // namespace vesperine
