#include "main/early_message.h"

#include <cstdio>
#include <cstdlib>

#include "app/stop_signal.h"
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

// How often a stop signal is looked for while the dialog is open.
constexpr double kStopCheckS = 0.1;
// A dialog asked to end that has not ended by then is killed.
constexpr double kDialogEndGraceS = 1.0;

}  // namespace

void tell_before_window(const std::string& sentence) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  if (!display_present() || stop_signal_received()) return;
  SpawnOptions options;
  options.argv = {"zenity", "--error", "--title=Vesperine", "--no-markup", "--text=" + sentence};
  options.stdout_to_null = true;
  options.stderr_to_null = true;
  auto dialog = Subprocess::spawn(options);  // no zenity: the sentence on stderr is all there is
  if (!dialog) return;
  // A shutdown or a Ctrl+C must not wait for someone to click the dialog away: it goes with us.
  while (!dialog.value()->wait_for(kStopCheckS)) {
    if (stop_signal_received()) {
      (void)dialog.value()->stop(kDialogEndGraceS);
      return;
    }
  }
}

}  // namespace vesperine
