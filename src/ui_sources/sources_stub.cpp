// Placeholder bodies until the Cameras & screens panel is built.
#include "app/app.h"
#include "ui_sources/sources_panel.h"

namespace vesperine {

void sources_panel(float, App&, float) {}
void start_device_scan(App&, bool) {}
void capture_chooser_window(bool&, const std::vector<CaptureTarget>&, const std::string&, std::string&,
                            std::optional<CaptureTarget>&) {}

}  // namespace vesperine
