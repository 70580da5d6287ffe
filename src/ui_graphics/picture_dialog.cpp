/*
 * Runs zenity on a detached worker thread and turns its exit into a path, a cancel or an error
 * text. start_picture_dialog creates a channel, gives the sending end to the worker and returns
 * the receiving end. The worker blocks until the child ends or times out, then sends one answer
 * made by dialog_answer_from. usable_picture_path is a separate check that the worker does not
 * apply.
 */
#include "ui_graphics/picture_dialog.h"

#include <system_error>
#include <thread>

#include "util/text.h"
#include "util/thread_name.h"

namespace vesperine {

namespace {

// The chooser stays open as long as the operator needs; this only bounds a hung child.
constexpr double kDialogTimeoutSeconds = 6 * 3600.0;

constexpr const char* kNoChooser =
    "Couldn't open the file chooser. Check that zenity is installed on this computer.";

void picture_dialog_thread(Sender<DialogAnswer> reply) {
  set_thread_name("file-dialog");
  reply.send(dialog_answer_from(run_and_capture(picture_dialog_argv(), kDialogTimeoutSeconds)));
}

}  // namespace

std::vector<std::string> picture_dialog_argv() {
  return {"zenity", "--file-selection", "--title=Choose the logo picture",
          "--file-filter=Pictures | *.png *.jpg *.jpeg *.webp *.PNG *.JPG *.JPEG *.WEBP"};
}

// The order matters: a timeout and exit code 1 both count as a cancel and must be handled before
// the general check, which would turn them into an error.
DialogAnswer dialog_answer_from(const Result<CapturedRun>& run) {
  if (!run) return Error{kNoChooser};
  if (run->timed_out) return std::optional<std::string>{};
  if (run->status.exited && run->status.code == 1) return std::optional<std::string>{};
  if (!run->status.success()) return Error{kNoChooser};
  std::string path = run->out;
  // Removes one newline only, so "/tmp/a.png\n" becomes "/tmp/a.png" while spaces in the name
  // stay.
  if (!path.empty() && path.back() == '\n') path.pop_back();
  if (path.empty()) return std::optional<std::string>{};
  return std::optional<std::string>{std::move(path)};
}

Result<std::string> usable_picture_path(const std::string& path) {
  if (!is_valid_utf8(path)) {
    return Error{"This picture's file name has characters Vesperine can't keep. Rename the file and "
                 "choose it again."};
  }
  return path;
}

Result<Receiver<DialogAnswer>> start_picture_dialog() {
  auto [tx, rx] = unbounded_channel<DialogAnswer>();
  try {
    // The std::thread constructor throws system_error when no thread can be started.
    std::thread(picture_dialog_thread, std::move(tx)).detach();
  } catch (const std::system_error&) {
    return Error{"Couldn't open the file chooser just now. Please try again."};
  }
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(rx);
}

}  // namespace vesperine
