/*
 * Holds the FFmpeg arguments for cameras, screens, old window ids and video files to exact text,
 * so a changed, dropped or reordered token fails a test. A device id goes through
 * capture_input_args, which settles the device number or geometry, takes candidate n from the
 * platform's table and may add a crop filter. capture_command then wraps that candidate in the
 * job's settings. FakeLookup supplies the device names, so the results don't depend on the
 * hardware present. The mouse pointer switch outlives a single test, so its test turns it back on.
 */
#include <gtest/gtest.h>

#include <map>

#include "media/capture_reader.h"

namespace vesperine {
namespace {

using Args = std::vector<std::string>;

// The separator depends on text already being there: {"-f", "v4l2"} gives "-f v4l2", and empty
// arguments at the front leave no trace.
std::string joined(const Args& args) {
  std::string out;
  for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

// Names match exactly. A name not in the map gives nullopt, which makes the code under test fall
// back to the number inside the device id.
class FakeLookup : public CaptureDeviceLookup {
 public:
  explicit FakeLookup(std::map<std::string, std::string> names) : names_(std::move(names)) {}
  void refresh_device_cache(const std::string&) override { ++refreshes; }
  std::optional<std::string> device_index_for_name(const std::string& name) const override {
    const auto it = names_.find(name);
    if (it == names_.end()) return std::nullopt;
    return it->second;
  }
  int refreshes = 0;

 private:
  std::map<std::string, std::string> names_;
};

TEST(CaptureInputs, LinuxCameraRows) {
  const auto inputs = linux_capture_inputs();
  ASSERT_EQ(inputs->camera_candidate_count(), 9u);
  // Row n is candidate n, so the order is checked as well as the text. The last row leaves format,
  // rate and size to the device.
  const char* rows[] = {
      "-f v4l2 -input_format mjpeg -framerate 30 -video_size 1280x720 -i /dev/video0",
      "-f v4l2 -input_format mjpeg -framerate 30 -video_size 1920x1080 -i /dev/video0",
      "-f v4l2 -input_format yuyv422 -framerate 30 -video_size 1280x720 -i /dev/video0",
      "-f v4l2 -input_format mjpeg -framerate 30 -i /dev/video0",
      "-f v4l2 -framerate 30 -i /dev/video0",
      "-f v4l2 -input_format mjpeg -i /dev/video0",
      "-f v4l2 -framerate 25 -i /dev/video0",
      "-f v4l2 -framerate 60 -i /dev/video0",
      "-f v4l2 -i /dev/video0",
  };
  for (unsigned n = 0; n < 9; ++n)
    EXPECT_EQ(joined(inputs->camera_input("/dev/video0", n)), rows[n]);
}

TEST(CaptureInputs, LinuxScreenRows) {
  const auto inputs = linux_capture_inputs();
  ASSERT_EQ(inputs->screen_candidate_count(), 3u);
  // An unset or empty DISPLAY counts as ":0". Reading it here keeps the rows right on any desktop:
  // with DISPLAY=:1 the first row ends in ":1+1280,0".
  const char* display = std::getenv("DISPLAY");
  const std::string d = display && *display ? display : ":0";
  // The geometry is split in two: 1280x1080 becomes the size and +1280+0 the offset "+1280,0"
  // behind the display name. Candidate 1 drops the frame rate, candidate 2 asks for 25.
  EXPECT_EQ(joined(inputs->screen_input("1280x1080+1280+0", 0, true)),
            "-f x11grab -draw_mouse 1 -framerate 30 -video_size 1280x1080 -i " + d + "+1280,0");
  EXPECT_EQ(joined(inputs->screen_input("1280x1080+0+0", 1, false)),
            "-f x11grab -draw_mouse 0 -video_size 1280x1080 -i " + d + "+0,0");
  EXPECT_EQ(joined(inputs->screen_input("1920x1080+0+0", 2, true)),
            "-f x11grab -draw_mouse 1 -framerate 25 -video_size 1920x1080 -i " + d + "+0,0");
  // Geometry unknown (the bare screen number): no monitor of that number is connected, and
  // nothing is captured, least of all the whole X screen.
  EXPECT_TRUE(inputs->screen_input("1", 0, true).empty());
  // The height is missing, so the whole geometry is refused rather than partly used.
  EXPECT_TRUE(inputs->screen_input("12x+3+4", 0, true).empty());
}

TEST(CaptureInputs, AvfoundationTablesKeptAsData) {
  const auto inputs = avfoundation_capture_inputs();
  // The input is "video:audio", so "1:none" opens video device 1 without sound.
  EXPECT_EQ(joined(inputs->camera_input("1", 0)),
            "-f avfoundation -framerate 30 -video_size 1280x720 -pixel_format uyvy422 -i 1:none");
  EXPECT_EQ(joined(inputs->camera_input("1", 5)),
            "-f avfoundation -framerate 59.94 -pixel_format uyvy422 -i 1:none");
  EXPECT_EQ(joined(inputs->camera_input("1", 8)), "-f avfoundation -pixel_format nv12 -i 1:none");
  EXPECT_EQ(joined(inputs->camera_input("1", 9)), "-f avfoundation -i 1:none");
  EXPECT_EQ(joined(inputs->screen_input("3", 0, true)),
            "-f avfoundation -capture_cursor 1 -framerate 30 -pixel_format bgr0 -i 3:none");
  EXPECT_EQ(joined(inputs->screen_input("3", 1, false)),
            "-f avfoundation -capture_cursor 0 -pixel_format bgr0 -i 3:none");
  EXPECT_EQ(joined(inputs->screen_input("3", 7, true)),
            "-f avfoundation -capture_cursor 1 -framerate 30 -pixel_format nv12 -i 3:none");
}

TEST(CaptureInputs, DeviceIdsResolveThroughTheLookup) {
  const auto mac = avfoundation_capture_inputs();
  // Screen labels count from 1, these device names from 0: "Screen 3" is looked up as "Capture
  // screen 2" and gives 5.
  FakeLookup lookup({{"USB Capture", "1"}, {"Capture screen 2", "5"}, {"Capture screen 1", "4"}});
  struct Case {
    const char* device;
    const FakeLookup* lookup;
    const char* input;
  };
  // The name after the bar wins over the number before it, since numbers can shift: "3|USB
  // Capture" gives 1. The number stands when there is no lookup, no name, no match ("Other") or no
  // screen number in the label ("Screen x").
  const Case cases[] = {
      {"3|USB Capture", &lookup, "1:none"},      {"3|Other", &lookup, "3:none"},
      {"3|USB Capture", nullptr, "3:none"},      {"7", &lookup, "7:none"},
      {"screen:@2|Screen 3", &lookup, "5:none"}, {"screen:@2|Screen 3", nullptr, "2:none"},
      {"screen:5|Screen 2", &lookup, "4:none"},  {"screen:5|Screen 2", nullptr, "5:none"},
      {"screen:5|Screen x", &lookup, "5:none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const CaptureCandidate candidate = capture_input_args(c.device, 0, *mac, c.lookup, true);
    // The input comes last in these arguments, right after -i.
    EXPECT_EQ(candidate.args.back(), c.input);
    EXPECT_FALSE(candidate.extra_filter.has_value());
  }
  // No "Capture screen 0" in this lookup, so the fallback comes back unchanged, even an empty one.
  EXPECT_EQ(screen_device_index("", "Screen 0", &lookup), "");
  FakeLookup zero(std::map<std::string, std::string>{{"Capture screen 0", "9"}});
  // The label's number less one stops at 0, so "Screen 0" and "Screen +1" both find "Capture
  // screen 0".
  EXPECT_EQ(screen_device_index("x", "Screen 0", &zero), "9");
  EXPECT_EQ(screen_device_index("x", "Screen +1", &zero), "9");
}

TEST(CaptureInputs, OlderWindowIdsCropTheirScreen) {
  const auto mac = avfoundation_capture_inputs();
  struct Case {
    const char* device;
    std::optional<std::string> filter;
  };
  // The id holds screen, x, y, width and height. Sizes go down to even numbers (301x199 gives
  // 300x198) and up to at least 16, a negative x becomes 0, and 10.5 rounds to 11. With fewer than
  // four numbers after the screen there is no crop and the whole screen is captured.
  const Case cases[] = {
      {"window:@0,10,21,301,199|X", "crop=300:198:10:21"},
      {"window:@0,-5,0,8,8|X", "crop=16:16:0:0"},
      {"window:@0,10.5,2,300,200|X", "crop=300:200:11:2"},
      {"window:@0,1,2,3|X", std::nullopt},
      {"window:@0|X", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const CaptureCandidate candidate = capture_input_args(c.device, 0, *mac, nullptr, false);
    EXPECT_EQ(candidate.extra_filter, c.filter);
    EXPECT_EQ(candidate.args.back(), "0:none");
  }
}

TEST(CaptureInputs, CommandLine) {
  CaptureJob job;
  job.ffmpeg_path = "/usr/bin/ffmpeg";
  job.base_filter = capture_base_filter(1280, 720);
  job.nobuffer = true;
  // The crop has to come before the scaling in -vf, because its numbers are pixels of the captured
  // screen, not of the 1280x720 output.
  CaptureCandidate candidate{{"-f", "v4l2", "-i", "/dev/video0"}, "crop=16:16:0:0"};
  EXPECT_EQ(joined(capture_command(job, candidate)),
            "/usr/bin/ffmpeg -hide_banner -loglevel error -nostdin -fflags nobuffer -f v4l2 -i "
            "/dev/video0 -an -vf crop=16:16:0:0,scale=1280:720:force_original_aspect_ratio="
            "decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,format=rgba -r 30 -f rawvideo -pix_fmt "
            "rgba pipe:1");
  // Without the two optional parts, neither "-fflags" nor a stray comma at the start of -vf may
  // remain.
  job.nobuffer = false;
  candidate.extra_filter.reset();
  EXPECT_EQ(joined(capture_command(job, candidate)),
            "/usr/bin/ffmpeg -hide_banner -loglevel error -nostdin -f v4l2 -i /dev/video0 -an -vf "
            "scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,"
            "format=rgba -r 30 -f rawvideo -pix_fmt rgba pipe:1");
}

TEST(CaptureInputs, FilePathsCannotBecomeOptionsOrProtocols) {
  EXPECT_EQ(ffmpeg_file_input("/v/a.mp4"), "file:/v/a.mp4");
  EXPECT_EQ(ffmpeg_file_input("/v/http://x.mp4"), "file:/v/http://x.mp4");
  // A relative path is made absolute first, so its leading dash ends up behind a slash and can't
  // be read as an option.
  const std::string relative = ffmpeg_file_input("-i.mp4");
  EXPECT_TRUE(relative.starts_with("file:/")) << relative;
  EXPECT_TRUE(relative.ends_with("/-i.mp4")) << relative;
  // Bare, this name would select FFmpeg's concat protocol; behind "file:/" it is just a file name.
  EXPECT_TRUE(ffmpeg_file_input("concat:a|b").starts_with("file:/"));
}

TEST(CaptureInputs, MousePointerSwitch) {
  EXPECT_TRUE(show_mouse_pointer());
  set_show_mouse_pointer(false);
  const auto linux_inputs = linux_capture_inputs();
  // For x11grab the lookup answers with a geometry instead of a device number. The bare 0 from the
  // id would give no arguments at all.
  FakeLookup screen(std::map<std::string, std::string>{{"Capture screen 0", "1920x1080+0+0"}});
  const auto args =
      capture_input_args("screen:@0|Screen 1", 0, *linux_inputs, &screen, show_mouse_pointer()).args;
  ASSERT_GT(args.size(), 3u);
  // The arguments begin "-f x11grab -draw_mouse 0", so index 3 is the pointer's value.
  EXPECT_EQ(args[3], "0");
  set_show_mouse_pointer(true);
}

}  // namespace
}  // namespace vesperine
