// The file and folder choosers the library column and the Stream setup window open, one at a
// time: what each asks for and what is done with the answer. UI thread.
#pragma once

#include <memory>

#include "ui_kit/file_dialog.h"

namespace vesperine {

struct App;

enum class DialogPurpose {
  AddMedia,      // Media tab "Add files…"
  BreakAd,       // Breaks tab "Picture or video…"
  BreakMusic,    // Breaks tab "Add music files…"
  RecordFolder,  // setup "Change folder…"
  FfmpegFile,    // setup "Choose FFmpeg file…"
  BibleFile,     // setup "Add a Bible file (VPL .txt)…"
};

// The chooser that is open, with what its answer is for.
struct PendingDialog {
  DialogPurpose purpose = DialogPurpose::AddMedia;
  std::unique_ptr<FileDialog> dialog;
};

FileDialogRequest dialog_request(DialogPurpose purpose);

// Opens the chooser for `purpose`, unless one is already open.
void open_file_dialog(App& app, DialogPurpose purpose);
// While a chooser is open the main window's panels are disabled.
bool file_dialog_open(const App& app);
// Once per frame: when the open chooser has answered, closes it and uses the answer. A
// cancelled chooser changes nothing; one that could not open says so in an error toast.
void finish_file_dialog(App& app);
// What each purpose does with the chosen paths (as zenity wrote them).
void use_dialog_paths(App& app, DialogPurpose purpose, const std::vector<std::string>& paths);

}  // namespace vesperine
