// The bodies of the Stream setup window's four tabs. UI thread; each edits App.settings in
// place (the window saves when it closes).
#pragma once

namespace vesperine {

struct App;

void where_to_stream_tab(App& app);
void quality_tab(App& app);
void sound_screens_tab(App& app);
void church_bible_tab(App& app);

}  // namespace vesperine
