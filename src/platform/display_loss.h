// The connection to the X server lost (the window killed with xkill, the X server gone): Xlib's
// own handler ends the process at once with exit(1), from whichever thread met the loss, without
// a last save and running static destructors under live threads. This ends it on the UI thread
// instead: the last words (a save, the stream's end, a message: a few seconds at most, with no X
// call made meanwhile), then an end without static destructors; the children are ended
// gently (subprocess.h: one SIGTERM, time to finish their files, SIGKILL).
// Threads: install on the UI thread, which must call end_process_if_display_lost in its loop.
#pragma once

#include <functional>

namespace vesperine::x11 {

// `last_words` runs once, on the calling thread, when any connection of ours to the X server is
// lost; the process then ends with code 1.
void end_process_on_display_loss(std::function<void()> last_words);
// Ends the process as above when another thread met the loss (call from the UI thread's loop).
void end_process_if_display_lost();

}  // namespace vesperine::x11
