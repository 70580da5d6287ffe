#include "main/launch_options.h"

namespace vesperine {

LaunchOptions parse_launch_options(const std::vector<std::string>& args) {
  LaunchOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--fresh") {
      options.fresh = true;
    } else if (arg == "--sources") {
      options.sources = true;
    } else if (arg == "--projector" || arg == "--screenshot") {
      // The next argument is the value whatever it looks like; none when it is missing.
      std::optional<std::string> value;
      if (i + 1 < args.size()) value = args[++i];
      (arg == "--projector" ? options.projector : options.screenshot) = value;
    }
  }
  return options;
}

}  // namespace vesperine
