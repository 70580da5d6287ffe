// The connected monitors of the X desktop, as XRandR reports them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesperine {

struct Monitor {
  std::string name;  // RandR monitor name ("HDMI-1"), valid UTF-8 without control characters
  int x = 0;         // top-left corner in root-window pixels
  int y = 0;
  int width = 0;
  int height = 0;
  bool primary = false;

  bool operator==(const Monitor&) const = default;
};

// Primary first, then left to right, then top to bottom: the order the window toolkit uses,
// so the n-th listed display and the n-th toolkit monitor are the same screen.
void order_monitors(std::vector<Monitor>& monitors);

// nullopt when no X server answers. Without RandR monitors the whole X screen counts as one.
// display_name: empty for the DISPLAY environment variable.
std::optional<std::vector<Monitor>> list_monitors(const std::string& display_name = {});

}  // namespace vesperine
