#include "media/capture_messages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "util/subprocess.h"

namespace vesperine {
namespace {

namespace t = capture_text;

constexpr const char* kCamera = "c:0|FaceTime HD Camera";
constexpr const char* kScreen = "c:screen:@0|Screen 1";
constexpr const char* kWindow = "c:window:@0,1,2,3,4,5,6|W";
constexpr const char* kVideo = "v:10:/v/a.mp4";

struct Row {
  const char* line;
  const char* key;
  std::optional<std::string_view> expected;
};

void check(const std::vector<Row>& rows, MessagePlatform platform) {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " | " + row.line);
    const auto got = friendly_capture_error(row.line, row.key, platform);
    if (row.expected) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *row.expected);
    } else {
      EXPECT_FALSE(got.has_value()) << *got;
    }
  }
}

// FFmpeg's lines as the macOS capture (avfoundation) prints them, and the rules every platform
// shares: a device problem becomes its plain sentence (gone, busy, blocked, no capture support,
// unsupported rate or picture format), noise gives no message, and any other line gives its text
// after FFmpeg's bracketed prefixes. The macOS sentences are checked here.
TEST(CaptureMessages, MacCaptureLinesAndTheRulesEveryPlatformShares) {
  check(
      {
          {"[avfoundation @ 0x1] Selected framerate (29.970030) is not supported by the device.",
           kCamera, t::kFrameRate},
          {"[avfoundation @ 0x1] Selected pixel format (uyvy422) is not supported by the input "
           "device.",
           kCamera, t::kPictureFormat},
          {"[avfoundation @ 0x1] Supported pixel formats:", kCamera, std::nullopt},
          {"[avfoundation @ 0x1]   bgr0", kCamera, std::nullopt},
          {"[avfoundation @ 0x1] Invalid device index", kScreen, t::kScreenGone},
          {"[avfoundation @ 0x1] Invalid device index", kCamera, t::kCameraGone},
          {"[avfoundation @ 0x1] Video device not found", kWindow, t::kScreenGone},
          {"x: No such file or directory", kCamera, t::kCameraGone},
          // Not a lost device for a screen: falls through to the tail.
          {"x: No such file or directory", kScreen, "x: No such file or directory"},
          {"/v/a.mp4: No such file or directory", kVideo, "/v/a.mp4: No such file or directory"},
          {"Error opening input file /v/a.mp4.", kVideo, t::kVideoUnreadable},
          {"Error opening input file /v/a.mp4.", kCamera, t::kDeviceUnreadable},
          {"[in#0] Error opening input: Input/output error", kCamera, t::kDeviceUnreadable},
          {"objc[123]: Class X is implemented in both A and B", kCamera, std::nullopt},
          {"  ", kCamera, std::nullopt},
          {"NSKVONotifying_AVCaptureDevice x", kCamera, std::nullopt},
          {"[avfoundation] Configuration falling back to default", kCamera, std::nullopt},
          {"Permission denied", kCamera, t::kMacCameraBlocked},
          {"ACCESS DENIED", kCamera, t::kMacCameraBlocked},
          {"Failed to create AV capture input device", kScreen, t::kMacScreenBlocked},
          {"[x @ 0x1] Device or resource busy", kScreen, t::kCameraBusy},
          {"Could not run graph", kCamera, t::kCameraBusy},
          {"Unknown input format: 'avfoundation'", kCamera, t::kNoCaptureSupport},
          {"Unrecognized option 'capture_cursor'.", kScreen, t::kNoCaptureSupport},
          // A video is no device: the device sentences are never said of it, its line's text is.
          {"[avfoundation @ 0x1] Invalid device index", kVideo, "Invalid device index"},
          {"Permission denied", kVideo, "Permission denied"},
          // Other lines give their text after the prefixes, unless that is one short word.
          {"[h264 @ 0x1] short", kCamera, std::nullopt},
          {"[h264 @ 0x1] somethinglongwithoutspace", kCamera, "somethinglongwithoutspace"},
          {"[a] [b @ 0x2] Stream ended early", kCamera, "Stream ended early"},
          {"", "", std::nullopt},
          {"Device or resource busy", "", t::kCameraBusy},  // a short key counts as a camera
      },
      MessagePlatform::MacOS);
}

// What Debian's FFmpeg 5.1 really prints at "-loglevel error" (v4l2, x11grab, file inputs).
TEST(CaptureMessages, DebianFfmpegLines) {
  check(
      {
          {"[video4linux2,v4l2 @ 0x5635b2d1e8c0] Cannot open video device /dev/video0: No such "
           "file or directory",
           kCamera, t::kCameraGone},
          {"/dev/video0: No such file or directory", kCamera, t::kCameraGone},
          {"[video4linux2,v4l2 @ 0x5635b2d1e8c0] ioctl(VIDIOC_DQBUF): No such device", kCamera,
           t::kCameraGone},
          {"[video4linux2,v4l2 @ 0x1] ioctl(VIDIOC_QUERYCAP): Inappropriate ioctl for device",
           kCamera, t::kDeviceUnreadable},
          {"[video4linux2,v4l2 @ 0x1] Cannot find a proper format for codec 'mjpeg' (id 7), "
           "pixel format 'none' (id -1)",
           kCamera, std::nullopt},
          {"/dev/video0: Invalid argument", kCamera, t::kDeviceUnreadable},
          {"[video4linux2,v4l2 @ 0x1] Cannot open video device /dev/video0: Permission denied",
           kCamera, t::kLinuxCameraBlocked},
          {"[video4linux2,v4l2 @ 0x1] ioctl(VIDIOC_STREAMON): Device or resource busy", kCamera,
           t::kCameraBusy},
          {"[x11grab @ 0x55f40ce818c0] Cannot open display :55, error 1.", kScreen, t::kScreenGone},
          {":55: Input/output error", kScreen, t::kDeviceUnreadable},
          {"[x11grab @ 0x1] Capture area 1920x1080 at position 1280.0 outside the screen size "
           "2560x1080",
           kWindow, t::kScreenGone},
          {":0.0+1280,0: Invalid argument", kScreen, t::kDeviceUnreadable},
          {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55b923eec8c0] moov atom not found", kVideo,
           "moov atom not found"},
          {"file:/tmp/bad.mp4: Invalid data found when processing input", kVideo,
           t::kVideoUnreadable},
          {"file:/v/a.mp4: No such file or directory", kVideo,
           "/v/a.mp4: No such file or directory"},
          {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55ab] stream 0, offset 0x46a2: partial file", kVideo,
           t::kVideoStoppedEarly},
          {"[matroska,webm @ 0x55a4] File ended prematurely", kVideo, t::kVideoStoppedEarly},
          {"[Parsed_testsrc2_0 @ 0x1] Option 'bogus' not found.", kCamera,
           "Option 'bogus' not found."},
          {"Unrecognized option 'draw_mouse'.", kScreen, t::kNoCaptureSupport},
          {"Unknown input format: 'x11grab'", kScreen, t::kNoCaptureSupport},
      },
      MessagePlatform::Linux);
}

TEST(CaptureMessages, GenericMessagesReplaceOnlyFfmpegsOwnWords) {
  auto plain = [](std::string_view text) { return CaptureMessage{std::string(text), false}; };
  SourceMessages messages;
  messages.offer("k", plain(t::kDeviceUnreadable));
  EXPECT_EQ(messages.get("k"), std::string(t::kDeviceUnreadable));
  messages.offer("k", plain(t::kCameraGone));
  messages.offer("k", plain(t::kDeviceUnreadable));
  messages.offer("k", plain(t::kVideoUnreadable));
  EXPECT_EQ(messages.get("k"), std::string(t::kCameraGone));
  messages.offer("k", plain("another precise one"));
  EXPECT_EQ(messages.get("k"), "another precise one");

  // What the operator cannot act on ("moov atom not found") gives way to the plain sentence.
  const auto jargon = capture_error_message("[mov,mp4 @ 0x1] moov atom not found", kVideo);
  ASSERT_TRUE(jargon);
  EXPECT_TRUE(jargon->ffmpeg_words);
  messages.offer("v", *jargon);
  const auto generic = capture_error_message("file:/v/a.mp4: Invalid data found when processing input", kVideo);
  ASSERT_TRUE(generic);
  EXPECT_FALSE(generic->ffmpeg_words);
  messages.offer("v", *generic);
  EXPECT_EQ(messages.get("v"), std::string(t::kVideoUnreadable));
  messages.offer("v", *jargon);  // later words of FFmpeg's still replace it
  EXPECT_EQ(messages.get("v"), "moov atom not found");
}

// A video cut short keeps saying so: neither the decoder complaints that follow nor the frames
// FFmpeg goes on repeating take the message away; only starting the source again does.
TEST(CaptureMessages, StoppedEarlyLastsUntilTheSourceStartsAgain) {
  SourceMessages messages;
  const std::string stopped(t::kVideoStoppedEarly);
  messages.offer(kVideo, *capture_error_message("[mov,mp4 @ 0x1] stream 0, offset 0x9: partial file", kVideo));
  const uint64_t stamp = messages.stamp(kVideo);
  for (const char* later : {"[h264 @ 0x1] Invalid NAL unit size (1527 > 745).",
                            "file:/v/a.mp4: Invalid data found when processing input"}) {
    messages.offer(kVideo, *capture_error_message(later, kVideo));
  }
  messages.erase_stamped(kVideo, stamp);
  messages.erase_passing(kVideo);
  EXPECT_EQ(messages.get(kVideo), stopped);
  EXPECT_TRUE(messages.lasting(kVideo));
  messages.erase(kVideo);
  EXPECT_FALSE(messages.get(kVideo));
}

// Invalid UTF-8, carriage returns, a line without its line feed and an endless line: the
// watcher reads on to the end and keeps what comes after.
TEST(CaptureMessages, WatcherReadsPastInvalidUtf8ToTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  auto messages = std::make_shared<SourceMessages>();
  std::thread watcher(watch_capture_errors, fds[0], messages, std::string(kCamera),
                      MessagePlatform::Linux);
  const std::string text =
      "[x @ 0x1] caf\xff\xfe broken bytes here\r\n" + std::string(100000, 'z') +
      "\n/dev/video0: No such file or directory\r\n[x @ 0x1] Last words without an end";
  ASSERT_TRUE(write_all(fds[1], text.data(), text.size()));
  ::close(fds[1]);
  watcher.join();
  EXPECT_EQ(messages->get(kCamera), "Last words without an end");
}

TEST(CaptureMessages, WatcherStoresTheInvalidLineReadably) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  auto messages = std::make_shared<SourceMessages>();
  std::thread watcher(watch_capture_errors, fds[0], messages, std::string(kVideo),
                      MessagePlatform::Linux);
  const std::string text = "[x @ 0x1] caf\xff broken bytes here\n";
  ASSERT_TRUE(write_all(fds[1], text.data(), text.size()));
  ::close(fds[1]);
  watcher.join();
  EXPECT_EQ(messages->get(kVideo), "caf\xef\xbf\xbd broken bytes here");
}

}  // namespace
}  // namespace vesperine
