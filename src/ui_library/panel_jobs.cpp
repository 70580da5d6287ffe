#include "ui_library/panel_jobs.h"

#include "app/app.h"
#include "app/ffmpeg_search.h"
#include "app/file_dialogs.h"
#include "ui_setup/bible_files.h"
#include "util/time.h"

namespace vesperine {

void finish_panel_jobs(App& app) {
  finish_file_dialog(app);
  finish_ffmpeg_search(app);
  finish_adding_bible_file(app);
  // Nothing else may wake the window when an answer arrives: look again shortly.
  if ((app.file_dialog || app.ffmpeg_search || app.bible_file_rx) && app.host) {
    app.host->repaint()->request_after(0.1, now_s());
  }
}

bool panels_waiting(const App& app) { return file_dialog_open(app); }

}  // namespace vesperine
