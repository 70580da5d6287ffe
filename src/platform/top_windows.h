// The application windows on the X desktop, front to back, for the capture chooser.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesperine {

struct TopWindow {
  std::string owner;  // WM_CLASS class name ("vesperine" for ours); cleaned for listings
  std::string title;  // _NET_WM_NAME, else WM_NAME; cleaned for listings
  int x = 0;          // client area in root-window pixels, origin top left
  int y = 0;
  int width = 0;
  int height = 0;
};

// From the window manager's client list (_NET_CLIENT_LIST_STACKING, frontmost first) when
// there is one: normal windows only, not minimised, on the current desktop. Without a window
// manager: the mapped children of the root window, frontmost first.
// nullopt when no X server answers. display_name: empty for the DISPLAY environment variable.
std::optional<std::vector<TopWindow>> list_top_windows(const std::string& display_name = {});

}  // namespace vesperine
