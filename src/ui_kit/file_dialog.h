// File and folder choosers of the library and setup panels: zenity as a child process, so the
// UI thread never waits for the operator. While one is open the main window's panels are
// disabled (the outputs keep running), and its answer is taken up by the next frame.
//
// Threads: a FileDialog is owned by the UI thread; its "file-dialog" worker starts zenity,
// reads its answer and reports it through a channel. Destroying the FileDialog closes zenity.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "util/channel.h"
#include "util/subprocess.h"

namespace vesperine {

struct FileDialogRequest {
  enum class Kind { OneFile, SeveralFiles, Folder };
  Kind kind = Kind::OneFile;
  std::string title;
  std::string filter_name;              // empty: no filter
  std::vector<std::string> extensions;  // without the dot, lower case
};

struct FileDialogAnswer {
  enum class Outcome { Chosen, Cancelled, Failed };
  Outcome outcome = Outcome::Cancelled;
  std::vector<std::string> paths;  // Chosen: as zenity wrote them (bytes, not checked as UTF-8)
  std::string error;               // Failed: why, in plain words
};

// zenity's arguments for a request. Patterns match the extension in any letter case
// ("*.[mM][pP]3"), as the media kinds do.
std::vector<std::string> zenity_arguments(const FileDialogRequest& request);
// zenity's answer from its exit and standard output: exit 0 with paths, one per line, is a
// choice; exit 1 is a cancel; anything else is a failure.
FileDialogAnswer zenity_answer(bool exited, int exit_code, std::string_view out);

class FileDialog {
 public:
  // Starts the dialog; `argv` is the command (zenity_arguments, or a stand-in in tests).
  static std::unique_ptr<FileDialog> open(std::vector<std::string> argv);
  ~FileDialog();
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;

  // The answer once the operator closed the dialog; nothing while it is open.
  std::optional<FileDialogAnswer> poll();

 private:
  struct Shared {
    std::mutex mutex;
    // guarded by mutex
    Subprocess* child = nullptr;  // zenity while its answer is read
    bool cancelled = false;  // the owner went away: start nothing, stop what runs
  };
  static void file_dialog_thread(std::vector<std::string> argv, std::shared_ptr<Shared> shared,
                                 Sender<FileDialogAnswer> sender);

  FileDialog() = default;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  Receiver<FileDialogAnswer> answers_;
  std::thread worker_;
  std::optional<FileDialogAnswer> answer_;
};

}  // namespace vesperine
