// libFuzzer target for the settings-file reader (not part of the normal build; the .cc name
// keeps it out of the test program). Build and run from the source root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     tests/model/fuzz_settings_reader.cc src/model/*.cpp src/util/text.cpp src/util/log.cpp \
//     src/util/local_time.cpp src/util/atomic_file_posix.cpp -licuuc -lfmt -o /tmp/fuzz_settings
//   /tmp/fuzz_settings -max_total_time=60 tests/model/data
// Whatever the reader accepts must write back to a text it accepts again, unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vesperine::Result<vesperine::Saved> read = vesperine::parse_saved(text);
  if (!read.ok()) return 0;
  const std::string written = vesperine::serialize_saved(*read);
  const vesperine::Result<vesperine::Saved> again = vesperine::parse_saved(written);
  if (!again.ok() || vesperine::serialize_saved(*again) != written) std::abort();
  return 0;
}
