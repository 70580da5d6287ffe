/*
 * Sorts system error numbers into a few causes and words each cause as advice for the operator.
 * save_problem_of() makes the choice from errno alone, and message() later picks the text from the
 * stored problem, adding the path or the system's words where they help.
 */
#include "model/save_failure.h"

#include <cerrno>
#include <fmt/format.h>

#include "util/text.h"

namespace vesperine {

// Never returns BlockedByKeptFile, which no errno value expresses; the code that meets that case
// has to set it itself. Unlisted values, 0 included, become Other.
SaveProblem save_problem_of(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return SaveProblem::DiskFull;
    case EFBIG:
      return SaveProblem::FileTooLarge;
    case EACCES:
    case EPERM:
      return SaveProblem::NoPermission;
    case EROFS:
      return SaveProblem::ReadOnly;
    case ENOENT:
    // ENOTDIR means that a part of the path is not a folder, hence the double wording "is missing
    // or isn't a folder" in the message.
    case ENOTDIR:
      return SaveProblem::FolderMissing;
    default:
      return SaveProblem::Other;
  }
}

std::string SaveFailure::message() const {
  // File names can hold bytes that aren't UTF-8, so the path is repaired before it goes into a
  // text for display.
  const std::string where = utf8_lossy(path);
  switch (problem) {
    case SaveProblem::DiskFull:
      return "Vesperine couldn't save your songs and settings because the disk is full. Delete "
             "files you no longer need to make room; Vesperine will try again by itself.";
    case SaveProblem::FileTooLarge:
      return "Vesperine couldn't save your songs and settings because this computer limits how "
             "large a file Vesperine may write. Ask whoever looks after this computer to lift the "
             "file-size limit; Vesperine will try again by itself.";
    case SaveProblem::NoPermission:
      return fmt::format(
          "Vesperine couldn't save your songs and settings because it isn't allowed to write in "
          "the folder {}. Ask whoever looks after this computer to give you access to it.",
          where);
    case SaveProblem::ReadOnly:
      return fmt::format(
          "Vesperine couldn't save your songs and settings because the folder {} is on a disk "
          "that can only be read. Ask whoever looks after this computer to make it writable.",
          where);
    case SaveProblem::FolderMissing:
      return fmt::format(
          "Vesperine couldn't save your songs and settings because its folder {} is missing or "
          "isn't a folder. Make sure that folder exists; Vesperine will try again by itself.",
          where);
    case SaveProblem::BlockedByKeptFile:
      // Here `where` names the kept file, not the folder as in the cases above.
      return fmt::format(
          "Vesperine isn't saving your songs and settings, because the old file it couldn't "
          "read is still at {} and saving would overwrite it. Move that file somewhere else, "
          "then restart Vesperine.",
          where);
    case SaveProblem::Other:
      // Leaves the switch for the general text below, the one place where `detail` is shown.
      break;
  }
  return fmt::format(
      "Vesperine couldn't save your songs and settings. Keep working; it will try again by "
      "itself. (The system said: {}.)",
      utf8_lossy(detail));
}

}  // namespace vesperine
