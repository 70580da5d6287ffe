#include "support/stale_jack_lock.h"

#include <unistd.h>

#include <system_error>

#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

namespace fs = std::filesystem;

// Marks the copy as ours, so that nothing else's folder is ever removed in its place.
constexpr const char* kMarker = "vesperine-test-copy";

// The watcher: puts the old folder back once its standard input closes, which happens when this
// program clears the lock or dies however it dies. It leaves its own session at once, so that
// whatever ends this program and its children (a test runner's time limit) does not end it too.
// (A shell gives a command started in the background /dev/null as its input unless the command
// names another descriptor, hence the detour through descriptor 3.)
constexpr const char* kLaunchWatcher =
    R"(exec 3<&0; setsid sh -c "$1" put-back "$2" "$3" 0<&3 3<&- >/dev/null 2>&1 &)";
constexpr const char* kWatch = R"(
folder="$1"; saved="$2"
while read -r line; do :; done
if [ -e "$folder/vesperine-test-copy" ]; then rm -rf "$folder"; fi
if [ -e "$saved" ] && [ ! -e "$folder" ]; then mv "$saved" "$folder"; fi
)";

}  // namespace

StaleJackLock::StaleJackLock()
    : folder_(fs::path("/dev/shm") / ("jack_db-" + std::to_string(::getuid()))),
      saved_(fs::path("/dev/shm") /
             ("jack_db-" + std::to_string(::getuid()) + ".vesperine-saved-" + std::to_string(::getpid()))) {
  SpawnOptions options;
  options.argv = {"sh", "-c", kLaunchWatcher, "put-back", kWatch, folder_.string(), saved_.string()};
  options.pipe_stdin = true;
  options.stdout_to_null = true;
  auto watcher = Subprocess::spawn(options);
  if (!watcher) {
    problem_ = "no watcher: " + watcher.error();
    return;
  }
  watcher_ = std::move(watcher.value());
  // The launching shell ends once the watcher runs; only then may the lock go in place.
  const std::optional<ExitStatus> launched = watcher_->wait_for(10.0);
  if (!launched || !launched->success()) {
    problem_ = "the watcher did not start";
    return;
  }
  std::error_code error;
  if (fs::exists(folder_ / kMarker, error)) {
    fs::remove_all(folder_, error);  // a copy left by a test program that could not put it back
  } else if (fs::exists(folder_, error)) {
    fs::rename(folder_, saved_, error);
  }
  if (error) {
    problem_ = "cannot move " + folder_.string() + " aside: " + error.message();
    return;
  }
  fs::create_directory(folder_, error);
  const fs::path fixture = source_path("tests/audio/fixtures/stale-jack-db");
  for (const char* name : {"__db.001", "__db.002", "__db.003", "metadata.db"}) {
    if (error) break;
    fs::copy_file(fixture / name, folder_ / name, error);
    if (!error) {
      fs::permissions(folder_ / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::group_write | fs::perms::others_read,
                      error);
    }
  }
  if (!error) write_file(folder_ / kMarker, "");
  if (error) problem_ = "cannot copy the stale JACK folder: " + error.message();
}

StaleJackLock::~StaleJackLock() { clear(); }

bool StaleJackLock::in_place() const {
  std::error_code error;
  return problem_.empty() && fs::exists(folder_ / kMarker, error);
}

void StaleJackLock::clear() {
  if (!watcher_) return;
  std::error_code error;
  if (fs::exists(folder_ / kMarker, error)) fs::remove_all(folder_, error);
  if (fs::exists(saved_, error) && !fs::exists(folder_, error)) fs::rename(saved_, folder_, error);
  watcher_->close_stdin();  // the watcher finds nothing left to do and ends
  (void)watcher_->wait_for(5.0);
  watcher_.reset();
}

}  // namespace vesperine::test
