// Quick key taps that share a server time stay separate taps.
//
// The window toolkit (GLFW 3.3 on X11) takes a key press whose server time is not later than
// the last press it passed on for a duplicate sent by an input method, and drops it; its
// release is then dropped too, as the key is already up. The X server stamps events in whole
// milliseconds, so a burst of taps (a presenter clicker, a key sent by a script) arrives with
// several presses in one millisecond, and most of those taps vanish without a trace.
#pragma once

struct _XDisplay;

namespace vesperine::x11 {

// From now on, every key press read from `display` carries a time later than the press read
// before it: a press in the same millisecond as the last one, or a few milliseconds before it
// (once moved on), is moved one millisecond past it. Duplicates an input method sends back keep
// the time of the press they copy, so the toolkit still drops those. Call for the toolkit's one
// connection each time it opens, from the thread that reads its events, before any are read.
void keep_key_presses_apart(_XDisplay* display);

// The time a key press stamped `time` is given when the last press was given `last`.
unsigned long key_press_time(unsigned long time, unsigned long last);

}  // namespace vesperine::x11
