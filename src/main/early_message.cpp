#include "main/early_message.h"

#include <cstdio>
#include <cstdlib>

#include "util/subprocess.h"

namespace vesperine {
namespace {

bool display_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

void tell_before_window(const std::string& sentence) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  if (!display_present()) return;
  SpawnOptions options;
  options.argv = {"zenity", "--error", "--title=Vesperine", "--no-markup", "--text=" + sentence};
  options.stdout_to_null = true;
  options.stderr_to_null = true;
  auto dialog = Subprocess::spawn(options);  // no zenity: the sentence on stderr is all there is
  if (dialog) (void)dialog.value()->wait();
}

}  // namespace vesperine
