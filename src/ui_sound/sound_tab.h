// The Sound tab of the right column: "Microphone", "Music" and "Outputs". UI thread only.
#pragma once

namespace vesperine {

struct App;

void sound_tab(App& app);
// The tab lists the devices by itself when both lists are empty, no listing runs and it has not
// asked for a while: a computer without sound devices would otherwise list them without end.
bool should_list_devices(const App& app, double now);

}  // namespace vesperine
