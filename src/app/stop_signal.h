// SIGTERM and SIGINT close the main window the normal way, so a computer shutting down or a
// Ctrl+C in a terminal still saves the operator's work and ends the stream cleanly.
#pragma once

namespace vesperine {

void install_stop_signal_handlers();
// True once a stop signal arrived (read by the event loop).
bool stop_signal_received();

}  // namespace vesperine
