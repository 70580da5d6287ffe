#include "capture/displays.h"

#include <gtest/gtest.h>

namespace vesperine {
namespace {

TEST(DisplayLines, ReadsNamesAndMovesTheOriginToTheTopLeft) {
  // The second display sits above the first: macOS y = 900, the first display 900 high.
  const auto displays = displays_from_lines(
      "Studio\t2880x1800\t0\t0\t1440\t900\n"
      "too\tfew\tfields\n"
      "Projector\t1920x1080\t0\t900\t1920\t1080\n"
      "Odd\t?x?\tleft\tnan\t800\t600");
  ASSERT_EQ(displays.size(), 3u);
  EXPECT_EQ(displays[0], (DisplayInfo{"Display 1 · Studio (2880x1800)", DisplayRect{0, 0, 1440, 900}}));
  EXPECT_EQ(displays[1],
            (DisplayInfo{"Display 2 · Projector (1920x1080)", DisplayRect{0, -1080, 1920, 1080}}));
  // Unreadable numbers count as 0.
  EXPECT_EQ(displays[2], (DisplayInfo{"Display 3 · Odd (?x?)", DisplayRect{0, 300, 800, 600}}));
}

TEST(DisplayLines, FallBackToThreePlaceholders) {
  const std::vector<DisplayInfo> fallback = {{"Display 1", {}}, {"Display 2", {}}, {"Display 3", {}}};
  EXPECT_EQ(displays_from_lines(""), fallback);
  EXPECT_EQ(displays_from_lines("garbage\nS\t0\t0\n"), fallback);
  EXPECT_EQ(fallback_displays(), fallback);
}

const std::vector<CaptureDevice> kScreens = {{"screen:@0|Screen 1", "Screen 1", true},
                                             {"screen:@1|Screen 2", "Screen 2", true}};

// Two screens side by side: a Retina one (scale 2) and a plain one to its right.
constexpr std::string_view kScreenLines =
    "S\t0\t0\t0\t1440\t900\t2\n"
    "S\t1\t1440\t0\t1920\t1080\t1\n";

TEST(WindowLines, ScreensComeFirstThenCutOutWindows) {
  const std::string text = std::string(kScreenLines) +
                           "W\tSafari\tNews\t100\t50\t800\t600\r\n"
                           "W\tNotes\t\t0\t0\t120\t80\n"
                           "W\tTiny\tx\t0\t0\t100\t600\n"
                           "W\tShort\tx\t0\t0\t600\t79\n"
                           "W\tVESPERINE\tOutput\t0\t0\t800\t600\n"
                           "W\tFar\taway\t9000\t9000\t800\t600\n"
                           "W\ttoo\tfew\t1\t2\t3\n";
  const auto targets = capture_targets_from_lines(kScreens, text);
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[0], (CaptureTarget{"screen:@0|Screen 1", "Screen 1", "Whole screen", false}));
  EXPECT_EQ(targets[1], (CaptureTarget{"screen:@1|Screen 2", "Screen 2", "Whole screen", false}));
  // Points times the screen's scale; the key carries the screen's pixel size.
  EXPECT_EQ(targets[2], (CaptureTarget{"window:@0,200,100,1600,1200,2880,1800|Safari · News",
                                       "Safari · News", "\nWindow on Screen 1 (800×600)", true}));
  // Exactly 120 × 80 is offered; an empty title leaves the owner alone.
  EXPECT_EQ(targets[3].key, "window:@0,0,0,240,160,2880,1800|Notes");
  EXPECT_EQ(targets[3].label, "Notes");
}

TEST(WindowLines, AWindowBelongsToTheScreenOfItsCentre) {
  // Left edge on the first screen, centre on the second: starts at 0 and is cut at the right.
  // Both screens share their bottom edge, so the taller second one starts 180 points higher.
  const std::string text = std::string(kScreenLines) + "W\tEditor\tMain\t1000\t100\t3000\t500\n";
  const auto targets = capture_targets_from_lines(kScreens, text);
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[2].key, "window:@1,0,280,1920,500,1920,1080|Editor · Main");
  EXPECT_EQ(targets[2].detail, "\nWindow on Screen 2 (3000×500)");

  // A screen line without a screen device (FFmpeg listed one screen) offers no windows on it.
  const auto one = capture_targets_from_lines({kScreens[0]}, text);
  EXPECT_EQ(one.size(), 1u);
  // No screen lines at all: screens only.
  EXPECT_EQ(capture_targets_from_lines(kScreens, "W\tA\tB\t0\t0\t500\t500\n").size(), 2u);
}

TEST(WindowLines, UnusableScalesCountAsOne) {
  for (const char* scale : {"0.5", "zero", "nan", "inf"}) {
    const std::string text = std::string("S\t0\t0\t0\t1000\t800\t") + scale +
                             "\nW\tApp\tT\t10\t20\t300\t200\n";
    const auto targets = capture_targets_from_lines({kScreens[0]}, text);
    ASSERT_EQ(targets.size(), 2u) << scale;
    EXPECT_EQ(targets[1].key, "window:@0,10,20,300,200,1000,800|App · T") << scale;
  }
}

// The X11 writer and the readers together: X11 coordinates come back unchanged.
TEST(X11Lines, RoundTripThroughTheReaders) {
  const std::vector<Monitor> monitors = {{"HDMI-1", 1920, 0, 1920, 1080, true},
                                         {"eDP-1", 0, 200, 1280, 800, false},
                                         {"DP\t2\nx", 0, -720, 1280, 720, false}};
  const auto displays = displays_from_lines(display_lines(monitors));
  ASSERT_EQ(displays.size(), 3u);
  EXPECT_EQ(displays[0], (DisplayInfo{"Display 1 · HDMI-1 (1920x1080)", DisplayRect{1920, 0, 1920, 1080}}));
  EXPECT_EQ(displays[1], (DisplayInfo{"Display 2 · eDP-1 (1280x800)", DisplayRect{0, 200, 1280, 800}}));
  EXPECT_EQ(displays[2], (DisplayInfo{"Display 3 · DP 2 x (1280x720)", DisplayRect{0, -720, 1280, 720}}));

  const std::vector<CaptureDevice> screens = {{"screen:@0|Screen 1", "Screen 1", true},
                                              {"screen:@1|Screen 2", "Screen 2", true},
                                              {"screen:@2|Screen 3", "Screen 3", true}};
  // Titles and owners with tabs and line feeds must not move the bounds.
  const std::vector<TopWindow> windows = {
      {"Firefox", "Order\tof\nservice", 100, 300, 800, 400},
      {"tab\towner", "", 2000, 100, 640, 480},
      {"vesperine", "Vesperine: church live & projection", 0, 0, 1600, 940},
  };
  const auto targets = capture_targets_from_lines(screens, window_lines(monitors, windows));
  ASSERT_EQ(targets.size(), 5u);
  EXPECT_EQ(targets[3].key, "window:@1,100,100,800,400,1280,800|Firefox · Order of service");
  EXPECT_EQ(targets[3].detail, "\nWindow on Screen 2 (800×400)");
  EXPECT_EQ(targets[4].key, "window:@0,80,100,640,480,1920,1080|tab owner");
}

}  // namespace
}  // namespace vesperine
