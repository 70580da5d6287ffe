// The settings file on disk: where it lives, loading it once at start-up (an unreadable file is
// moved aside under a dated name and the run starts fresh), and saving it atomically and
// durably. The file holds the stream keys, so it, its temporary files and a kept unreadable file
// are owner-only (0600).
// Threads: loading on the UI thread at start; after that saves run on one thread at a time (the
// settings saver's worker). One SettingsStore per run, owned by the app; one running program per
// settings folder (see folder_lock.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "model/save_failure.h"
#include "model/saved.h"
#include "util/result.h"

namespace vesperine {

inline constexpr const char* kSettingsFileName = "vesperine.json";
// Files larger than this are not settings files anyone wrote; they count as unreadable.
inline constexpr size_t kMaxSettingsFileBytes = 64u * 1024 * 1024;

// $XDG_CONFIG_HOME/Vesperine, else ~/.config/Vesperine, else ~/Vesperine, else ./Vesperine.
// Does not create the folder.
std::string settings_dir();
// settings_dir()/vesperine.json
std::string settings_path();

struct LoadOutcome {
  // No settings file: start fresh without a message.
  struct NotFound {};
  // The file read completely; its momentary parts are already reset.
  struct Loaded {
    Saved saved;
  };
  // The file could not be read: start fresh and tell the operator message().
  struct Unreadable {
    // Where the old file now is. When it could be neither moved nor copied (`kept` false) this
    // is the settings file itself, and this run will not save over it.
    std::string backup_path;
    bool kept = true;
    std::string message() const;
  };

  std::variant<NotFound, Loaded, Unreadable> value;

  template <class T>
  bool is() const { return std::holds_alternative<T>(value); }
  template <class T>
  const T* get_if() const { return std::get_if<T>(&value); }
  template <class T>
  T* get_if() { return std::get_if<T>(&value); }
};

// Resets what describes a moment of the previous run: nothing live, no graphic or break
// showing, no countdown, no caption lines, no black or clean view, no transition running.
void reset_after_load(LiveState& state);

// The file operations of the store, replaceable in tests. Each returns 0 or an errno value.
struct StoreFileOps {
  // Moves `from` to `to` only when `to` does not exist yet (EEXIST when it does).
  std::function<int(const std::string& from, const std::string& to)> move_no_replace;
  // Copies `from` into a new owner-only file `to` (EEXIST when it exists).
  std::function<int(const std::string& from, const std::string& to)> copy_new;
  // Moves the temporary file onto the settings file, replacing it.
  std::function<int(const std::string& from, const std::string& to)> replace;
  // Local date and time for backup names, "%Y-%m-%d %H-%M-%S".
  std::function<std::string()> now_text;
};
StoreFileOps default_store_file_ops();

// Moves the temporary file onto the settings file in one step; true when it worked.
bool replace_settings_file(const std::string& temp_path, const std::string& settings_path);

class SettingsStore {
 public:
  // The settings folder of this user.
  SettingsStore();
  // A given folder, e.g. a test's temporary folder.
  explicit SettingsStore(std::string dir, StoreFileOps ops = default_store_file_ops());

  const std::string& dir() const { return dir_; }
  std::string path() const { return dir_ + "/" + kSettingsFileName; }

  // Reads the settings file once at start-up, and removes temporary files that saves of earlier
  // runs left when they were cut off (only the one program holding the folder may do that).
  // Anything but a plain file (a FIFO, a folder) is unreadable and is never waited on.
  LoadOutcome load_saved_state();

  // Writes the whole file: folder created when missing, the text written to a temporary file of
  // this save alone (0600, created exclusively), flushed, renamed over the settings file, folder
  // flushed. A settings file that is a symbolic link stays one: the link's target is replaced.
  // A failure leaves the previous file whole and says why.
  std::optional<SaveFailure> save_state(const Saved& saved);

  // True after load found an unreadable file that could not be moved aside: saving would
  // destroy it, so save_state refuses.
  bool saving_blocked() const { return blocked_; }

 private:
  std::string move_aside();
  void remove_left_over_temp_files();

  std::string dir_;
  StoreFileOps ops_;
  bool blocked_ = false;
};

}  // namespace vesperine
