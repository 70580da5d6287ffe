// The window toolkit's own X connection, for the platform code that tunes how it reads events.
#pragma once

struct _XDisplay;

namespace vesperine {

// Null before the toolkit has started or when it does not run on X11.
_XDisplay* toolkit_x11_display();

}  // namespace vesperine
