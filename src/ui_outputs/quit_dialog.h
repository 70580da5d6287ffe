// The dialog shown while Vesperine quits and waits for something slow (the stream's end, a
// recording's file): how it goes, with "Quit now" while the stream's end is sent. UI thread only.
#pragma once

#include <string>
#include <vector>

namespace vesperine {

struct App;

// "Sending the last 12 s to YouTube" (or "Ending the live stream…") while the ended stream's
// destinations still get its end; empty without an ending stream.
std::string ending_stream_line(const App& app);

struct QuitDialogContent {
  std::string heading;
  std::vector<std::string> lines;
  bool offers_quit_now = false;
  friend bool operator==(const QuitDialogContent&, const QuitDialogContent&) = default;
};
// What the dialog shows now (App.quitting must be set).
QuitDialogContent quit_dialog_content(const App& app);

}  // namespace vesperine
