// The body of the Stream setup window. UI thread only.
#pragma once

namespace vesperine {

struct App;

void setup_window(App& app);

}  // namespace vesperine
