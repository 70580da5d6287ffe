/*
 * Loads the settings file at start-up and writes it back whole on each save. Loading first clears
 * left-over temporary files, then reads, parses and resets the momentary state. A file that is
 * there but unusable is moved or copied to a dated backup; if both fail, blocked_ makes later
 * calls of save_state refuse, so loading has to come before the first save. Moving, copying and
 * replacing go through ops_, and the errno values it returns decide what is tried next.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>

#include "model/settings_file.h"
#include "model/store.h"
#include "model/user_dirs.h"
#include "util/atomic_file.h"
#include "util/local_time.h"
#include "util/regular_file.h"
#include "util/log.h"
#include "util/text.h"

namespace vesperine {
namespace {

constexpr std::string_view kLog = "settings";
// The one temporary file of every save in earlier versions.
constexpr const char* kOldTempFileName = "vesperine.json.tmp";

int move_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  // These two errors are how a kernel or file system without RENAME_NOREPLACE answers. Any other
  // error, EEXIST included, is a real result and goes back to the caller.
  if (error != EINVAL && error != ENOSYS) return error;
  // The file system cannot refuse to replace in the rename itself: check first.
  struct stat st {};
  // lstat does not follow links, so even a symbolic link that points nowhere counts as a name
  // already taken.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int copy_new(const std::string& from, const std::string& to) {
  OpenedRegularFile opened = open_regular_file(from);
  // A problem that carries no errno value becomes EINVAL, because returning 0 would report a copy
  // that was never made.
  if (opened.problem != OutsideFileProblem::None) return opened.error != 0 ? opened.error : EINVAL;
  const int in = opened.file.fd();
  // O_EXCL turns a name already in use into EEXIST, which move_aside answers by trying the next
  // number.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return errno;
  int error = 0;
  // The umask can take bits away from the mode given to open; this sets exactly 0600.
  if (::fchmod(out, 0600) != 0) error = errno;
  char buffer[65536];
  while (error == 0) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    // One write may take fewer bytes than asked. With n = 65536 and a first write of 40000, the
    // next starts at offset 40000 with 25536 bytes left.
    while (done < n) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += w;
    }
  }
  // The copy counts as a backup only once its bytes are flushed to disk.
  if (error == 0 && ::fsync(out) != 0) error = errno;
  // Closing can still report a failed write, but an earlier error is kept as the more telling one.
  if (::close(out) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(to.c_str());  // a partial copy is no backup
  return error;
}

int replace_file(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string settings_dir() {
  if (auto config = user_config_dir()) return *config + "/Vesperine";
  if (auto home = user_home_dir()) return *home + "/Vesperine";
  return "./Vesperine";
}

std::string settings_path() { return settings_dir() + "/" + kSettingsFileName; }

std::string LoadOutcome::Unreadable::message() const {
  if (kept) {
    return fmt::format(
        "Vesperine couldn't read its saved songs and settings, so it started fresh. The old file "
        "is kept at {}",
        utf8_lossy(backup_path));
  }
  return fmt::format(
      "Vesperine couldn't read its saved songs and settings, so it started fresh. The old file "
      "couldn't be moved aside, so it was left at {} and Vesperine won't save over it while it "
      "runs.",
      utf8_lossy(backup_path));
}

void reset_after_load(LiveState& state) {
  state.is_live = false;
  for (Showable* show : {&state.lower_third.show, &state.title.show, &state.caption.show,
                         &state.ticker.show, &state.logo.show, &state.brk.show}) {
    *show = Showable{false, kLongAgo};
  }
  state.brk.ends_at.reset();
  state.caption.lines.clear();
  for (OutputLive& out : state.outputs) {
    out.black = false;
    out.clean = false;
    out.bg_t0 = kLongAgo;
    out.slide_t0 = kLongAgo;
    out.black_t0 = kLongAgo;
    out.pip_t0 = kLongAgo;
    out.clean_t0 = kLongAgo;
    out.prev_slide.reset();
    out.prev_background.reset();
  }
}

StoreFileOps default_store_file_ops() {
  return StoreFileOps{
      move_no_replace,
      copy_new,
      replace_file,
      [] { return format_local_time_now("%Y-%m-%d %H-%M-%S"); },
  };
}

// Calls the real rename directly, so the ops_ of a store has no effect here.
bool replace_settings_file(const std::string& temp_path, const std::string& settings_path) {
  return replace_file(temp_path, settings_path) == 0;
}

SettingsStore::SettingsStore() : SettingsStore(settings_dir()) {}

SettingsStore::SettingsStore(std::string dir, StoreFileOps ops)
    : dir_(std::move(dir)), ops_(std::move(ops)) {}

// Moves (else copies) the unreadable settings file to a dated name that no earlier backup
// holds; returns the backup path, or empty when neither worked.
std::string SettingsStore::move_aside() {
  const std::string stem = dir_ + "/vesperine unreadable " + ops_.now_text();
  const std::string source = path();
  using Op = std::function<int(const std::string&, const std::string&)>;
  // Moving is tried first under all its names. A copy leaves the unreadable file in place, where
  // the next save replaces it, so it is the second choice.
  for (const Op* op : {&ops_.move_no_replace, &ops_.copy_new}) {
    for (int n = 1; n <= 1000; ++n) {
      // The first try ends in the plain time and ".json"; the second ends in " (2).json", the
      // third in " (3).json".
      const std::string candidate =
          n == 1 ? stem + ".json" : fmt::format("{} ({}).json", stem, n);
      const int error = (*op)(source, candidate);
      if (error == 0) {
        // It may hold the stream keys, whatever mode it had (a link is left as it is).
        struct stat st {};
        // Whatever sits at the settings path is moved, even a folder, and a folder needs the
        // execute bit to be entered by its owner: 0700 instead of 0600.
        const mode_t owner_only = ::lstat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0700 : 0600;
        (void)::fchmodat(AT_FDCWD, candidate.c_str(), owner_only, AT_SYMLINK_NOFOLLOW);
        (void)sync_directory(dir_);
        return candidate;
      }
      // Only a taken name is worth another number. Other errors end this operation and pass on to
      // the copy, or to the empty result after it.
      if (error != EEXIST) {
        log_warn(kLog, "couldn't set the unreadable settings file aside: {}",
                 std::strerror(error));
        break;
      }
    }
  }
  return {};
}

void SettingsStore::remove_left_over_temp_files() {
  std::error_code ec;
  // When the folder does not exist yet, ec is set and the loop has nothing to visit, so a first
  // run passes through.
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const std::string name = entry.path().filename().string();
    if (is_temp_file_name_of(name, kSettingsFileName) || name == kOldTempFileName) {
      ::unlink(entry.path().c_str());
    }
  }
}

LoadOutcome SettingsStore::load_saved_state() {
  remove_left_over_temp_files();
  ReadRegularFile read = read_regular_file(path(), kMaxSettingsFileBytes);
  // Only a missing file starts fresh quietly. Every other read problem, like text that fails to
  // parse, goes on to move_aside.
  if (read.problem == OutsideFileProblem::Missing) return {LoadOutcome::NotFound{}};
  if (read.problem == OutsideFileProblem::None) {
    Result<Saved> parsed = parse_saved(read.bytes);
    if (parsed.ok()) {
      Saved saved = std::move(parsed).value();
      reset_after_load(saved.state);
      return {LoadOutcome::Loaded{std::move(saved)}};
    }
    log_warn(kLog, "the settings file is unreadable: {}", parsed.error());
  } else {
    log_warn(kLog, "the settings file couldn't be read");
  }
  std::string backup = move_aside();
  if (backup.empty()) {
    blocked_ = true;
    return {LoadOutcome::Unreadable{path(), false}};
  }
  return {LoadOutcome::Unreadable{std::move(backup), true}};
}

std::optional<SaveFailure> SettingsStore::save_state(const Saved& saved) {
  if (blocked_) return SaveFailure{SaveProblem::BlockedByKeptFile, path(), {}};
  std::error_code ignored;
  std::filesystem::create_directories(dir_, ignored);  // a failure shows in the write below
  AtomicWriteOptions options;
  options.mode = 0600;
  options.rename = ops_.replace;
  // Resolved first because a rename onto a symbolic link replaces the link itself, not the file it
  // points to.
  const std::string target = final_link_target(path());
  const auto failed = replace_file_atomically(target, serialize_saved(saved), options);
  if (!failed) return std::nullopt;
  log_warn(kLog, "saving failed: {}", failed->detail);
  // Names the folder of the resolved target, which differs from dir_ when the settings file is a
  // link to somewhere else.
  return SaveFailure{save_problem_of(failed->error), parent_directory(target),
                     std::strerror(failed->error)};
}

}  // namespace vesperine
