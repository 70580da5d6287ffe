// The bodies of the library column's four tabs, drawn under the tab's heading inside the
// column's scroll area. UI thread.
#pragma once

namespace vesperine {

struct App;

void bible_tab(App& app);
void songs_tab(App& app);
void media_tab(App& app);
void breaks_tab(App& app);

}  // namespace vesperine
