/*
 * Runs the settings store against real temporary folders and checks what a load reports (loaded,
 * not found or unreadable) and what a save leaves on disk. The usual path is to put bytes at
 * store.path(), load, save, then compare folder listings, modes and contents. Failures are forced
 * by replacing single entries of a StoreFileOps table before the store is built, while the other
 * entries still work on the disk. Order matters: it is the load that moves an unreadable file
 * aside or blocks saving, and a save with no load before it replaces whatever is there. The last
 * test covers how the folder is found from the environment.
 */
#include "model/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "model/settings_file.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

namespace fs = std::filesystem;

// lstat looks at a link itself, not at its target, so callers pass the target when they want the
// mode of a linked file. The mask drops the file type and keeps the permission, setuid, setgid and
// sticky bits. If lstat fails, the zeroed struct gives mode 0, which cannot pass for 0600.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A directory iterator has no fixed order, so the names are sorted to make whole-list comparisons
// possible. Subfolders are listed by name but not entered, and hidden files count too, so a
// leftover temporary file shows up.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Real file operations with a fixed clock, so backup names are known.
StoreFileOps fixed_time_ops() {
  // Only the clock is replaced here. Tests that need a failure change further entries of the
  // returned table before they hand it to a store.
  StoreFileOps ops = default_store_file_ops();
  ops.now_text = [] { return std::string("2026-12-15 04-22-56"); };
  return ops;
}

// The name the first backup gets under the fixed clock. When it is taken, a counter goes in before
// the extension, as in "04-22-56 (2).json".
const std::string kBackup = "vesperine unreadable 2026-12-15 04-22-56.json";

// State with a destination and a starter library, so a round trip has more than defaults to lose.
// Tests that need a second, different state change church_name, which is not set here.
Saved sample() {
  Saved saved;
  saved.settings.record_dir = "/r";
  saved.settings.destinations = {{"custom", "Main", "rtmp://x/live", "secret-key", true}};
  saved.library = Library::starter();
  return saved;
}

TEST(SettingsStore, NoFolderIsNotFoundAndFirstSaveCreatesIt) {
  test::TempDir tmp;
  // None of the three folder levels exists yet, so the first save has to create the parents as
  // well.
  SettingsStore store((tmp / "a" / "b" / "Vesperine").string(), fixed_time_ops());
  EXPECT_TRUE(store.load_saved_state().is<LoadOutcome::NotFound>());
  ASSERT_FALSE(store.save_state(sample()));
  // A listing of exactly one name also shows that the save left no temporary file behind.
  EXPECT_EQ(names_in(store.dir()), std::vector<std::string>{"vesperine.json"});
  EXPECT_EQ(mode_of(store.path()), 0600u);
  const LoadOutcome again = store.load_saved_state();
  ASSERT_TRUE(again.is<LoadOutcome::Loaded>());
  // get_if points into the outcome, which is why the outcome is held in a named variable.
  EXPECT_EQ(again.get_if<LoadOutcome::Loaded>()->saved, sample());
}

TEST(SettingsStore, UnreadableFilesAreMovedAsideUnchanged) {
  // Each row fails for a different reason. An empty file counts as unreadable, not as missing, and
  // a byte-order mark makes even an object unreadable.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"empty", ""},
      {"truncated", "{\"settings\": {\"church_name\": \"St"},
      {"invalid UTF-8", "{\"settings\": {\"church_name\": \"St \xFF\"}}"},
      {"not an object", "[]"},
      {"byte-order mark", "\xEF\xBB\xBF{}"},
  };
  // A new folder for each row keeps the backup name free, so no row ends up with a numbered
  // backup.
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    test::TempDir tmp;
    SettingsStore store(tmp.path().string(), fixed_time_ops());
    // After this write the mode is widened to 0644, so the 0600 found on the backup must come from
    // the load.
    test::write_file(store.path(), bytes);
    ::chmod(store.path().c_str(), 0644);
    const LoadOutcome outcome = store.load_saved_state();
    const auto* unreadable = outcome.get_if<LoadOutcome::Unreadable>();
    ASSERT_NE(unreadable, nullptr);
    EXPECT_TRUE(unreadable->kept);
    EXPECT_EQ(unreadable->backup_path, (tmp / kBackup).string());
    EXPECT_EQ(test::read_file(unreadable->backup_path), bytes);
    EXPECT_EQ(mode_of(unreadable->backup_path), 0600u);  // it may hold stream keys
    // The name has to be free again, otherwise the next save would replace the only copy of the
    // old bytes.
    EXPECT_FALSE(fs::exists(store.path()));
    EXPECT_EQ(unreadable->message(),
              "Vesperine couldn't read its saved songs and settings, so it started fresh. The old "
              "file is kept at " + (tmp / kBackup).string());
    // The next save writes a new file beside the backup.
    ASSERT_FALSE(store.save_state(sample()));
    // The backup sorts first because the space after "vesperine" comes before the dot in
    // "vesperine.json".
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{kBackup, "vesperine.json"}));
    EXPECT_EQ(test::read_file(unreadable->backup_path), bytes);
  }
}

// The fixed clock makes all three loads ask for the same backup name, as three failures within one
// second would. The first gets the plain name, the next two get (2) and (3), and each file must
// still hold its own bytes.
TEST(SettingsStore, BackupNeverOverwritesAnEarlierOneOfTheSameSecond) {
  test::TempDir tmp;
  SettingsStore store(tmp.path().string(), fixed_time_ops());
  for (const std::string bytes : {"first", "second", "third"}) {
    // The load of the previous round moved the file away, so this creates a new one at the same
    // path.
    test::write_file(store.path(), bytes);
    ASSERT_TRUE(store.load_saved_state().is<LoadOutcome::Unreadable>());
  }
  EXPECT_EQ(test::read_file(tmp / kBackup), "first");
  EXPECT_EQ(test::read_file(tmp / "vesperine unreadable 2026-12-15 04-22-56 (2).json"), "second");
  EXPECT_EQ(test::read_file(tmp / "vesperine unreadable 2026-12-15 04-22-56 (3).json"), "third");
}

TEST(SettingsStore, CopiesOwnerOnlyWhenTheMoveFails) {
  test::TempDir tmp;
  StoreFileOps ops = fixed_time_ops();
  // EXDEV is what a rename between file systems gives. Returning it here forces the fallback to
  // the real copy_new without needing a second disk.
  ops.move_no_replace = [](const std::string&, const std::string&) { return EXDEV; };
  SettingsStore store(tmp.path().string(), ops);
  test::write_file(store.path(), "garbage");
  ::chmod(store.path().c_str(), 0644);
  // The plain backup name is already taken, so the copy must also find a free name and may not
  // write over this file.
  test::write_file(tmp / kBackup, "older backup");
  const LoadOutcome outcome = store.load_saved_state();
  const auto* unreadable = outcome.get_if<LoadOutcome::Unreadable>();
  ASSERT_NE(unreadable, nullptr);
  EXPECT_TRUE(unreadable->kept);
  EXPECT_EQ(unreadable->backup_path, (tmp / "vesperine unreadable 2026-12-15 04-22-56 (2).json").string());
  EXPECT_EQ(test::read_file(unreadable->backup_path), "garbage");
  // The source was 0644, so a copy that carried the mode over would fail here.
  EXPECT_EQ(mode_of(unreadable->backup_path), 0600u);
  EXPECT_EQ(test::read_file(tmp / kBackup), "older backup");
  // The contents are held in the copy, so later saves may go ahead even though the move failed.
  EXPECT_FALSE(store.saving_blocked());
}

TEST(SettingsStore, FileThatCanNeitherBeMovedNorCopiedIsNotReportedKeptNorOverwritten) {
  test::TempDir tmp;
  StoreFileOps ops = fixed_time_ops();
  // With both the move and the copy failing, the only copy of the old bytes stays at the settings
  // path. The store then has to refuse saves, because a save would replace that file.
  ops.move_no_replace = [](const std::string&, const std::string&) { return EACCES; };
  ops.copy_new = [](const std::string&, const std::string&) { return ENOSPC; };
  SettingsStore store(tmp.path().string(), ops);
  test::write_file(store.path(), "{\"settings\": ");
  const LoadOutcome outcome = store.load_saved_state();
  const auto* unreadable = outcome.get_if<LoadOutcome::Unreadable>();
  ASSERT_NE(unreadable, nullptr);
  EXPECT_FALSE(unreadable->kept);
  // With no backup made, backup_path names the place where the bytes still are, and the message
  // must not promise a kept copy.
  EXPECT_EQ(unreadable->backup_path, store.path());
  EXPECT_EQ(unreadable->message().find("is kept at"), std::string::npos);
  EXPECT_TRUE(store.saving_blocked());
  const auto failed = store.save_state(sample());
  ASSERT_TRUE(failed);
  // The refusal has its own problem value, so it is not mistaken for a disk error, and its message
  // tells the user which file to move.
  EXPECT_EQ(failed->problem, SaveProblem::BlockedByKeptFile);
  EXPECT_EQ(failed->message(),
            "Vesperine isn't saving your songs and settings, because the old file it couldn't "
            "read is still at " + store.path() + " and saving would overwrite it. Move that file "
            "somewhere else, then restart Vesperine.");
  EXPECT_EQ(test::read_file(store.path()), "{\"settings\": ");
  // Neither a partial backup nor a temporary file may be left by the failed attempts.
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"vesperine.json"});
}

TEST(SettingsStore, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  test::TempDir tmp;
  // The replacement operation captures this flag by reference, so the same store can fail first
  // and succeed later. The flag and real_replace are declared before the store and therefore
  // outlive it.
  bool fail = true;
  StoreFileOps ops = fixed_time_ops();
  // Taken before the entry is overwritten; looking up ops.replace from inside the new function
  // would make it call itself.
  const auto real_replace = ops.replace;
  ops.replace = [&](const std::string& from, const std::string& to) {
    return fail ? EIO : real_replace(from, to);
  };
  SettingsStore store(tmp.path().string(), ops);
  test::write_file(store.path(), "old contents");
  Saved changed = sample();
  changed.settings.church_name = "Changed";
  const auto failed = store.save_state(changed);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->problem, SaveProblem::Other);
  // The new contents reach the settings path only through the replace step, so a failure there
  // must leave the old bytes untouched.
  EXPECT_EQ(test::read_file(store.path()), "old contents");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"vesperine.json"});

  // Retrying on the same store shows that a failed save does not block the next one, unlike an
  // unreadable file that could not be kept.
  fail = false;
  ASSERT_FALSE(store.save_state(changed));
  EXPECT_EQ(test::read_file(store.path()), serialize_saved(changed));
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"vesperine.json"});
}

TEST(SettingsStore, SavedFileIsOwnerOnlyWhateverEarlierFilesWere) {
  test::TempDir tmp;
  SettingsStore store(tmp.path().string(), fixed_time_ops());
  test::write_file(store.path(), "{}");
  ::chmod(store.path().c_str(), 0644);
  // With an empty mask no permission bits are removed for the store, so 0600 can only come from
  // the mode it sets itself.
  const mode_t old_mask = ::umask(0);
  const auto failed = store.save_state(sample());
  ::umask(old_mask);
  // Checked after the mask is put back: the mask belongs to the whole process, and a failing
  // ASSERT returns at once, which would leave it changed for later tests. The detail is read only
  // when there is a failure to print.
  ASSERT_FALSE(failed) << failed->detail;
  EXPECT_EQ(mode_of(store.path()), 0600u);
}

TEST(SettingsStore, LoadRemovesTemporaryFilesThatCutOffSavesLeft) {
  test::TempDir tmp;
  SettingsStore store(tmp.path().string(), fixed_time_ops());
  ASSERT_FALSE(store.save_state(sample()));
  const fs::path victim = tmp / "victim.txt";
  test::write_file(victim, "keep me");
  // A link at a temporary file's name. The cleaning must remove the link itself and leave the file
  // it points to alone.
  fs::create_symlink(victim, tmp / "vesperine.json.tmp");
  // The second form of temporary name, with a part between the settings name and the ending.
  test::write_file(tmp / "vesperine.json.Ab12Cd.tmp", "half a fi");
  test::write_file(tmp / "notes.tmp", "not ours");
  ASSERT_TRUE(store.load_saved_state().is<LoadOutcome::Loaded>());
  // Both temporary names are gone, while notes.tmp stays: the ending alone is not enough to have a
  // file removed.
  EXPECT_EQ(names_in(tmp.path()),
            (std::vector<std::string>{"notes.tmp", "vesperine.json", "victim.txt"}));
  EXPECT_EQ(test::read_file(victim), "keep me");
}

TEST(SettingsStore, FileThatIsNotAPlainFileIsUnreadableAndNeverWaitedOn) {
  test::TempDir tmp;
  SettingsStore store(tmp.path().string(), fixed_time_ops());
  // A plain open of a FIFO for reading blocks until a writer comes, and none ever comes here, so
  // the load has to notice the file type without waiting.
  ASSERT_EQ(::mkfifo(store.path().c_str(), 0644), 0);
  ::alarm(20);  // a load that waits on the FIFO ends the test program instead of hanging it
  const LoadOutcome outcome = store.load_saved_state();
  ::alarm(0);
  const auto* unreadable = outcome.get_if<LoadOutcome::Unreadable>();
  ASSERT_NE(unreadable, nullptr);
  EXPECT_TRUE(unreadable->kept);
  EXPECT_EQ(unreadable->backup_path, (tmp / kBackup).string());
  // The backup is still a FIFO, so it was moved as it is and not read into a copy.
  EXPECT_TRUE(fs::is_fifo(tmp / kBackup));
  EXPECT_EQ(mode_of(tmp / kBackup), 0600u);
  ASSERT_FALSE(store.save_state(sample()));
  EXPECT_TRUE(fs::is_regular_file(store.path()));

  // A folder in its place: unreadable too, and kept.
  test::TempDir other;
  // A second temporary folder is used because the first already holds a backup under the fixed
  // name.
  SettingsStore folder_store(other.path().string(), fixed_time_ops());
  fs::create_directory(folder_store.path());
  EXPECT_TRUE(folder_store.load_saved_state().is<LoadOutcome::Unreadable>());
  EXPECT_TRUE(fs::is_directory(other / kBackup));
}

TEST(SettingsStore, SettingsFileThatIsALinkIsSavedThroughTheLink) {
  test::TempDir tmp;
  fs::create_directory(tmp / "elsewhere");
  fs::create_directory(tmp / "Vesperine");
  SettingsStore store((tmp / "Vesperine").string(), fixed_time_ops());
  const fs::path target = tmp / "elsewhere" / "my settings.json";
  test::write_file(target, serialize_saved(sample()));
  // A relative link target is resolved from the folder that holds the link, not from the working
  // directory, so a store that follows the link must do the same.
  fs::create_symlink("../elsewhere/my settings.json", store.path());
  ASSERT_TRUE(store.load_saved_state().is<LoadOutcome::Loaded>());
  Saved changed = sample();
  changed.settings.church_name = "Through the link";
  ASSERT_FALSE(store.save_state(changed));
  // Replacing the link itself would also store the data, but would leave the file in the other
  // folder out of date.
  EXPECT_TRUE(fs::is_symlink(store.path()));
  EXPECT_EQ(test::read_file(target), serialize_saved(changed));
  EXPECT_EQ(mode_of(target), 0600u);
  // No temporary file may stay in the target's folder either.
  EXPECT_EQ(names_in(tmp / "elsewhere"), std::vector<std::string>{"my settings.json"});

  // A link to a file that is not there yet: the first save creates it.
  fs::remove(target);
  // A dangling link counts as not found, not as unreadable. It is therefore not moved aside, and
  // the next save can still write through it.
  ASSERT_TRUE(store.load_saved_state().is<LoadOutcome::NotFound>());
  ASSERT_FALSE(store.save_state(changed));
  EXPECT_TRUE(fs::is_symlink(store.path()));
  EXPECT_EQ(test::read_file(target), serialize_saved(changed));
}

TEST(SettingsStore, SaveFailuresAreToldByCauseWithOneThingToDo) {
  struct Case {
    // The errno value that the replaced operation returns.
    int error;
    SaveProblem problem;
    std::string message;  // {} is the settings folder; empty: not checked again
  };
  // Where several errors map to one problem, the first row fixes the wording and the later ones
  // check only the mapping. The EIO row also contains the system's own text for the error, so it
  // depends on the C library's English wording.
  const Case cases[] = {
      {ENOSPC, SaveProblem::DiskFull,
       "Vesperine couldn't save your songs and settings because the disk is full. Delete files "
       "you no longer need to make room; Vesperine will try again by itself."},
      {EDQUOT, SaveProblem::DiskFull, ""},
      {EFBIG, SaveProblem::FileTooLarge,
       "Vesperine couldn't save your songs and settings because this computer limits how large a "
       "file Vesperine may write. Ask whoever looks after this computer to lift the file-size "
       "limit; Vesperine will try again by itself."},
      {EACCES, SaveProblem::NoPermission,
       "Vesperine couldn't save your songs and settings because it isn't allowed to write in the "
       "folder {}. Ask whoever looks after this computer to give you access to it."},
      {EPERM, SaveProblem::NoPermission, ""},
      {EROFS, SaveProblem::ReadOnly,
       "Vesperine couldn't save your songs and settings because the folder {} is on a disk that "
       "can only be read. Ask whoever looks after this computer to make it writable."},
      {ENOENT, SaveProblem::FolderMissing,
       "Vesperine couldn't save your songs and settings because its folder {} is missing or "
       "isn't a folder. Make sure that folder exists; Vesperine will try again by itself."},
      {ENOTDIR, SaveProblem::FolderMissing, ""},
      {EIO, SaveProblem::Other,
       "Vesperine couldn't save your songs and settings. Keep working; it will try again by "
       "itself. (The system said: Input/output error.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    test::TempDir tmp;
    StoreFileOps ops = fixed_time_ops();
    // Failing at the last step leaves the earlier ones real, so the error reported is the one from
    // the table.
    ops.replace = [&](const std::string&, const std::string&) { return c.error; };
    SettingsStore store(tmp.path().string(), ops);
    const auto failed = store.save_state(sample());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->problem, c.problem);
    if (!c.message.empty()) {
      std::string expected = c.message;
      // Puts this round's folder in place of the two characters "{}". Messages without the mark
      // are compared as they are.
      if (const size_t at = expected.find("{}"); at != std::string::npos) {
        expected.replace(at, 2, tmp.path().string());
      }
      EXPECT_EQ(failed->message(), expected);
    }
  }
}

// A real save under a file-size limit (`ulimit -f`), in a child process so the limit stays
// there: the program ignores the signal that would end it, and the write fails as too large.
TEST(SettingsStore, AFileSizeLimitIsToldAsSuchAndDoesNotEndTheProgram) {
  test::TempDir tmp;
  // The lambda returns a string because its result has to come back from the child process.
  const std::string told = test::under_file_size_limit(1024, [&] {
    SettingsStore store(tmp.path().string(), fixed_time_ops());
    const auto failed = store.save_state(sample());
    // Each outcome gives a different text, so a failed comparison shows whether the save went
    // through or failed for another reason.
    return !failed                                          ? std::string("saved")
           : failed->problem == SaveProblem::FileTooLarge ? failed->message()
                                                          : "another problem: " + failed->message();
  });
  // The last field can stay empty because the message for this problem does not include it.
  const SaveFailure too_large{SaveProblem::FileTooLarge, tmp.path().string(), {}};
  EXPECT_EQ(told, too_large.message());
  EXPECT_EQ(told.find("disk is full"), std::string::npos) << told;
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{});  // nothing half-written left
}

TEST(SettingsStore, SettingsFolderThatIsAFileIsToldAsAMissingFolder) {
  test::TempDir tmp;
  test::write_file(tmp / "Vesperine", "a file, not a folder");
  // The path exists but is a plain file, so it can be neither created as a folder nor written
  // into. The user is told the same as for a missing folder, since the remedy is the same.
  SettingsStore store((tmp / "Vesperine").string(), fixed_time_ops());
  const auto failed = store.save_state(sample());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->problem, SaveProblem::FolderMissing);
  EXPECT_NE(failed->message().find("its folder " + store.dir() + " is missing"), std::string::npos);
}

TEST(SettingsStore, OversizedFileIsUnreadable) {
  test::TempDir tmp;
  SettingsStore store(tmp.path().string(), fixed_time_ops());
  {
    const int fd = ::open(store.path().c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Extends the file to one byte over the limit without writing any data, so the test stays fast
    // however large the limit is.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxSettingsFileBytes) + 1), 0);
    ::close(fd);
  }
  const LoadOutcome outcome = store.load_saved_state();
  ASSERT_TRUE(outcome.is<LoadOutcome::Unreadable>());
  // The full size shows that the backup is the whole file and was not cut at the limit.
  EXPECT_EQ(fs::file_size(tmp / kBackup), kMaxSettingsFileBytes + 1);
}

// Sets every field that a load resets to something other than its reset value, next to fields that
// must survive. A reset that is missed, or one that goes too far, then shows up as a difference.
TEST(SettingsStore, LoadResetsTheMomentaryParts) {
  Saved saved = sample();
  LiveState& s = saved.state;
  s.is_live = true;
  s.lower_third.show = {true, 42.0};
  s.lower_third.name = "Kept name";
  s.title.show = {true, 1.0};
  s.caption.show = {true, 2.0};
  s.caption.lines = {"a", "b"};
  s.caption.last_t = 77.0;
  s.ticker.show = {true, 3.0};
  s.logo.show = {true, 4.0};
  s.brk.show = {true, 5.0};
  s.brk.ends_at = 600.0;
  s.version = 99;
  s.canvas = {1920, 1080};
  s.cam_adjust["cam"] = {2.0f, 0.5f, 0.0f};
  for (OutputLive& out : s.outputs) {
    out.black = true;
    out.clean = true;
    // Any start time other than -10.0 would do, because that is what a load puts in these fields.
    out.bg_t0 = out.slide_t0 = out.black_t0 = out.pip_t0 = out.clean_t0 = 12.5;
    out.prev_slide = Slide{SlideKind::Lyrics, "old", "", std::nullopt, ""};
    out.prev_background = Background::color({1, 1, 1});
    out.slide = Slide{SlideKind::Lyrics, "now", "", std::nullopt, "V1"};
    out.pip = Background::camera("cam");
    out.pip_layout = PipLayout::Side;
    out.transition = Transition::Wipe;
  }
  test::TempDir tmp;
  SettingsStore store(tmp.path().string(), fixed_time_ops());
  ASSERT_FALSE(store.save_state(saved));
  const LoadOutcome outcome = store.load_saved_state();
  ASSERT_TRUE(outcome.is<LoadOutcome::Loaded>());
  const Saved& loaded = outcome.get_if<LoadOutcome::Loaded>()->saved;
  EXPECT_EQ(loaded.settings, saved.settings);
  EXPECT_EQ(loaded.library, saved.library);

  // Starts from the saved state and changes only what a load resets, so everything not named below
  // (version, canvas, camera adjustments, picture-in-picture, transition) is expected back
  // unchanged.
  LiveState expected = saved.state;
  expected.is_live = false;
  // Pointers are used so that each overlay is reset in place; a list of values would reset copies.
  for (Showable* show : {&expected.lower_third.show, &expected.title.show, &expected.caption.show,
                         &expected.ticker.show, &expected.logo.show, &expected.brk.show}) {
    *show = Showable{};
  }
  expected.caption.lines.clear();
  expected.brk.ends_at.reset();
  for (OutputLive& out : expected.outputs) {
    out.black = false;
    out.clean = false;
    out.bg_t0 = out.slide_t0 = out.black_t0 = out.pip_t0 = out.clean_t0 = -10.0;
    out.prev_slide.reset();
    out.prev_background.reset();
  }
  EXPECT_EQ(loaded.state, expected);
  // Clearing the caption lines does not clear the time that goes with them.
  EXPECT_EQ(loaded.state.caption.last_t, 77.0);
  // The current slide survives although the previous one is dropped.
  EXPECT_EQ(loaded.state.outputs[0].slide->text, "now");
}

TEST(SettingsDir, FromTheEnvironment) {
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  // Copied before the first setenv, because changing the environment may invalidate the pointers
  // that getenv returned.
  const std::string saved_config = old_config ? old_config : "";
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("HOME", "/home/op", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg/", 1);
  // The slash at the end of "/cfg/" must not be doubled in the result.
  EXPECT_EQ(settings_dir(), "/cfg/Vesperine");
  EXPECT_EQ(settings_path(), "/cfg/Vesperine/vesperine.json");
  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // ignored, as the XDG rules say
  EXPECT_EQ(settings_dir(), "/home/op/.config/Vesperine");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(settings_dir(), "/home/op/.config/Vesperine");
  // The variable is already unset at this point, so only a former value needs putting back. HOME
  // is still changed and needs both branches.
  if (old_config) {
    ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  }
  if (old_home) {
    ::setenv("HOME", saved_home.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace
}  // namespace vesperine
