// Sentences for the volunteer before the main window exists. A start from the desktop icon has
// no terminal to read, so where there is a display the sentence shows in a small dialog too.
#pragma once

#include <string>

namespace vesperine {

// Prints `sentence` on stderr; with a display and zenity there, also shows it in an error dialog
// and returns once that is closed, or once a stop signal (SIGTERM, SIGINT) arrived, which ends
// the dialog too.
void tell_before_window(const std::string& sentence);

}  // namespace vesperine
