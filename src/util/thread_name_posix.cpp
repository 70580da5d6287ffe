/*
 * Sets the name through pthreads from a shortened, null-terminated copy.
 */
#include <pthread.h>

#include <string>

#include "util/thread_name.h"

namespace vesperine {

void set_thread_name(std::string_view name) {
  // Linux rejects longer names with ERANGE instead of cutting them.
  std::string shortened(name.substr(0, 15));
  pthread_setname_np(pthread_self(), shortened.c_str());
}

}  // namespace vesperine
