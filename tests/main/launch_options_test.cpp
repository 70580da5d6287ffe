/*
 * Runs a table of argument lists through parse_launch_options and compares all four resulting
 * fields with the expected ones. Names match only in their exact spelling, so "--projector=full",
 * "-fresh" and "--FRESH" set nothing.
 */
#include "main/launch_options.h"

#include <gtest/gtest.h>

namespace vesperine {
namespace {

TEST(LaunchOptions, ParsesTheFourOptionsAndIgnoresTheRest) {
  using Opt = std::optional<std::string>;
  struct Case {
    std::vector<std::string> args;
    // An empty Opt means no value was given, which compares unequal to an Opt holding an empty
    // string.
    Opt screenshot;
    Opt projector;
    bool fresh;
    bool sources;
  } cases[] = {
      {{}, {}, {}, false, false},
      {{"--fresh", "--sources"}, {}, {}, true, true},
      {{"--fresh", "--fresh"}, {}, {}, true, false},
      {{"--screenshot"}, {}, {}, false, false},                      // value missing: none
      {{"--screenshot", "out.png"}, "out.png", {}, false, false},
      {{"--projector", "full", "--projector"}, {}, {}, false, false},  // later one clears
      {{"--projector", "--fresh"}, {}, "--fresh", false, false},      // value taken as is
      {{"--projector", "FULL"}, {}, "FULL", false, false},
      {{"--projector=full", "-fresh", "--FRESH", "x"}, {}, {}, false, false},
      {{"--projector", "mini", "--projector", "window"}, {}, "window", false, false},
  };
  for (const auto& c : cases) {
    // The cases have no names, so a failure is identified by its printed arguments.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const LaunchOptions options = parse_launch_options(c.args);
    EXPECT_EQ(options.screenshot, c.screenshot);
    EXPECT_EQ(options.projector, c.projector);
    EXPECT_EQ(options.fresh, c.fresh);
    EXPECT_EQ(options.sources, c.sources);
  }
}

}  // namespace
}  // namespace vesperine
