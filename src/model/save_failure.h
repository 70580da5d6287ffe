// Why saving the settings file failed, and the sentence that tells the operator: one cause, one
// thing to do, and the system's own words kept out of the first sentence.
#pragma once

#include <string>

namespace vesperine {

enum class SaveProblem {
  DiskFull,           // no space left, or the quota reached
  FileTooLarge,       // the file-size limit set for the program (`ulimit -f`) reached
  NoPermission,       // the folder or file may not be written
  ReadOnly,           // the disk can only be read
  FolderMissing,      // the settings folder is missing or is not a folder
  BlockedByKeptFile,  // an unreadable file could not be moved aside; saving would destroy it
  Other,
};

// The cause of an errno value met while writing.
SaveProblem save_problem_of(int error);

struct SaveFailure {
  SaveProblem problem = SaveProblem::Other;
  // The folder the file is written in, or for BlockedByKeptFile the kept file.
  std::string path;
  // The system's words for the error (shown only with Other).
  std::string detail;

  // The toast for the operator.
  std::string message() const;
};

}  // namespace vesperine
