/*
 * Turns a purpose into a chooser, remembers that purpose while the chooser is open, and carries
 * out the matching action once paths come back. app.file_dialog holds the one open chooser; it is
 * polled each frame without waiting, and emptied before its answer is used. Failure ends in a
 * toast, and chosen paths go through use_dialog_paths.
 */
#include "app/file_dialogs.h"

#include <fmt/format.h>

#include <filesystem>

#include "app/actions.h"
#include "app/app.h"
#include "app/ffmpeg_search.h"
#include "ui_library/break_edits.h"
#include "ui_library/media_items.h"
#include "ui_setup/bible_files.h"
#include "util/text.h"

namespace vesperine {

// The kind has to fit use_dialog_paths: purposes asking for SeveralFiles have their whole list
// used, the others only the first path.
FileDialogRequest dialog_request(DialogPurpose purpose) {
  using Kind = FileDialogRequest::Kind;
  switch (purpose) {
    case DialogPurpose::AddMedia:
      return {Kind::SeveralFiles, "Add files", "Pictures, videos and music", kMediaFileExtensions};
    case DialogPurpose::BreakAd:
      return {Kind::OneFile, "Add a picture or video to the break", "Pictures and videos",
              {"png", "jpg", "jpeg", "webp", "mp4", "mov", "m4v", "webm", "mkv"}};
    case DialogPurpose::BreakMusic:
      return {Kind::SeveralFiles, "Add music files", "Music", {"mp3", "wav", "m4a", "aac", "flac", "ogg"}};
    case DialogPurpose::RecordFolder:
      return {Kind::Folder, "Choose the recording folder", "", {}};
    case DialogPurpose::FfmpegFile:
      return {Kind::OneFile, "Choose FFmpeg", "", {}};
    case DialogPurpose::BibleFile:
      return {Kind::OneFile, "Add a Bible file", "Verse-per-line Bible", {"txt"}};
  }
  // Reached only with a value outside the enumerators, since each of them returns above.
  return {};
}

void open_file_dialog(App& app, DialogPurpose purpose) {
  if (app.file_dialog) return;
  app.file_dialog = PendingDialog{purpose, FileDialog::open(zenity_arguments(dialog_request(purpose)))};
}

bool file_dialog_open(const App& app) { return app.file_dialog.has_value(); }

void finish_file_dialog(App& app) {
  if (!app.file_dialog) return;
  const std::optional<FileDialogAnswer> answer = app.file_dialog->dialog->poll();
  // No answer yet: the chooser stays pending and is polled again next frame.
  if (!answer) return;
  // Copied out because the reset destroys the pending dialog. Resetting before the answer is used
  // also means open_file_dialog would no longer refuse a new chooser from there on.
  const DialogPurpose purpose = app.file_dialog->purpose;
  app.file_dialog.reset();
  switch (answer->outcome) {
    case FileDialogAnswer::Outcome::Cancelled: return;
    case FileDialogAnswer::Outcome::Failed:
      push_toast(app, fmt::format("The file chooser couldn't open: {}", answer->error), true);
      return;
    case FileDialogAnswer::Outcome::Chosen: use_dialog_paths(app, purpose, answer->paths); return;
  }
}

void use_dialog_paths(App& app, DialogPurpose purpose, const std::vector<std::string>& raw_paths) {
  // The front() calls below need at least one path.
  if (raw_paths.empty()) return;
  // Paths enter the saved data as valid UTF-8 (bytes that are not become U+FFFD).
  std::vector<std::string> paths;
  for (const std::string& raw : raw_paths) paths.push_back(utf8_lossy(raw));
  switch (purpose) {
    case DialogPurpose::AddMedia: import_files(app, paths); break;
    case DialogPurpose::BreakAd:
      // A file that yields no ad adds nothing to the break.
      if (const auto ad = ad_from_file(paths.front())) {
        if (ad->is<AdItem::Image>()) app.engine->add_break_picture(paths.front());
        if (ad->is<AdItem::Video>()) app.engine->add_break_video(paths.front());
      }
      break;
    case DialogPurpose::BreakMusic: add_music_files(app.library, paths); break;
    case DialogPurpose::RecordFolder: app.settings.record_dir = paths.front(); break;
    case DialogPurpose::FfmpegFile:
      // Stored before the search starts, because start_ffmpeg_search copies this setting for its
      // worker.
      app.settings.ffmpeg_path = paths.front();
      start_ffmpeg_search(app, false);
      break;
    case DialogPurpose::BibleFile:
      // The raw bytes name the file; only the texts made from it need to be UTF-8.
      start_adding_bible_file(app, std::filesystem::path(raw_paths.front()));
      break;
  }
}

}  // namespace vesperine
