// The file chooser for the logo picture: zenity runs as a child process on a worker thread, so
// the UI thread never waits for the operator; the UI polls the answer each frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/channel.h"
#include "util/result.h"
#include "util/subprocess.h"

namespace vesperine {

// A chosen path, none when the operator cancelled, or why the chooser could not open.
using DialogAnswer = Result<std::optional<std::string>>;

std::vector<std::string> picture_dialog_argv();
// The answer of a finished zenity run: exit 0 gives the path on its output (one line), exit 1
// a cancel, anything else (or no run at all) an error text for the operator.
DialogAnswer dialog_answer_from(const Result<CapturedRun>& run);
// A chosen path becomes the logo only when it is valid text: a name that is not would be
// stored changed and never load.
Result<std::string> usable_picture_path(const std::string& path);

// Starts the chooser; its one answer arrives on the receiver. An error when no worker thread
// could be started.
Result<Receiver<DialogAnswer>> start_picture_dialog();

}  // namespace vesperine
