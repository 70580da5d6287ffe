#include "util/large_buffers.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesperine {

void return_large_buffers_to_system() {
#if defined(__GLIBC__)
  // A fixed threshold also stops glibc from raising it to the size of each large buffer freed,
  // after which buffers up to 32 MB would be carved from the pools again.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBufferBytes));
#endif
}

}  // namespace vesperine
