// The four command-line options. Anything else on the command line is ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesperine {

struct LaunchOptions {
  std::optional<std::string> screenshot;  // PNG path: capture the main window and quit
  std::optional<std::string> projector;   // "mini", "window" or "full"
  bool fresh = false;                     // start from the defaults and never save
  bool sources = false;                   // open the cameras and screens panel
};

// `args` excludes the program name.
LaunchOptions parse_launch_options(const std::vector<std::string>& args);

}  // namespace vesperine
