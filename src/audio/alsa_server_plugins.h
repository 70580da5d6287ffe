// Keeps ALSA from joining another sound server just because its devices are being listed.
// Threads: call under the PortAudio lock (or in a process of its own), before PortAudio starts.
#pragma once

namespace vesperine {

// Drops ALSA's JACK devices from this process's ALSA configuration. Listing a JACK device means
// opening a JACK client, which registers with a running JACK server, and which waits for ever on
// a lock that a killed JACK client left held. Nothing else of ours opens them.
void leave_out_jack_devices();

}  // namespace vesperine
