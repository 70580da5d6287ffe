// The media source manager with the real FFmpeg: lavfi test sources stand in for cameras and
// screens, and a short clip made by the test stands in for a video.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include "audio/audio.h"
#include "media/capture_inputs.h"
#include "media/capture_messages.h"
#include "media/media.h"
#include "media/source_keys.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
namespace fs = std::filesystem;
constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

// Cameras: "lavfi" is a 640x480 test picture; "late" starts sending after about a second;
// "fallback" fails its first candidate like an unplugged camera; "stall" opens a FIFO that never
// delivers. Screens are test pictures too.
class LavfiInputs : public CaptureInputs {
 public:
  std::string fifo;
  bool screens_allowed = true;

  unsigned camera_candidate_count() const override { return 2; }
  unsigned screen_candidate_count() const override { return 1; }
  std::vector<std::string> camera_input(const std::string& input, unsigned n) const override {
    if (input == "fallback" && n == 0) return {"-f", "v4l2", "-i", "/dev/video-vesperine-gone"};
    if (input == "stall" && n == 0) {
      return {"-f", "rawvideo", "-pixel_format", "rgba", "-video_size", "16x16", "-i", fifo};
    }
    if (input == "late" || input == "fallback") {
      return {"-re", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30,trim=start=1"};
    }
    return {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=30"};
  }
  std::vector<std::string> screen_input(const std::string&, unsigned, bool) const override {
    return {"-re", "-f", "lavfi", "-i", "testsrc2=size=320x200:rate=30"};
  }
  bool screen_capture_allowed() const override { return screens_allowed; }
  std::string screen_blocked_message() const override { return "blocked"; }
};

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return pred();
}

// Our child processes named `name` (any name when empty), zombies included.
int children(const std::string& name) { return static_cast<int>(test::children_of(::getpid(), name).size()); }

int ffmpeg_children() { return children("ffmpeg"); }

// Our threads named `name`.
int threads_named(std::string_view name) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(entry.path() / "comm"), comm);
    count += comm == name;
  }
  return count;
}

class MediaManager : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kFfmpeg)) GTEST_SKIP() << "no " << kFfmpeg;
  }
  void TearDown() override {
    media_.reset();
    EXPECT_TRUE(eventually([] { return ffmpeg_children() == 0; }));
  }

  Media& make(std::shared_ptr<Audio> audio = nullptr, double deadline = 8.0,
              std::string ffmpeg = kFfmpeg) {
    MediaOptions options;
    options.inputs = inputs_;
    options.first_frame_deadline_s = deadline;
    options.clock = [now = now_] { return *now; };
    media_ = std::make_unique<Media>(make_ffmpeg_path_handle(std::move(ffmpeg)), std::move(audio),
                                     std::move(options));
    return *media_;
  }

  void sync(const std::vector<std::string>& wanted, const std::vector<std::string>& on_air = {},
            uint32_t w = 1280, uint32_t h = 720) {
    WantedSources map;
    for (const auto& key : wanted) map[key] = 0;
    media_->sync_sources(map, on_air, w, h);
  }

  CaptureFramePtr wait_frame(const std::string& key) {
    CaptureFramePtr frame;
    eventually([&] { return (frame = media_->latest_frame(key)) != nullptr; });
    return frame;
  }

  std::shared_ptr<LavfiInputs> inputs_ = std::make_shared<LavfiInputs>();
  std::shared_ptr<double> now_ = std::make_shared<double>(100.0);
  std::unique_ptr<Media> media_;
};

TEST_F(MediaManager, CameraFramesHaveExactlyTheOutputSizeOnBlackBars) {
  Media& media = make();
  const std::string key = "c:lavfi|Test camera";
  sync({key});
  EXPECT_EQ(media.source_count(), 1u);
  const CaptureFramePtr frame = wait_frame(key);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 1280u);
  EXPECT_EQ(frame->height, 720u);
  ASSERT_EQ(frame->pixels.size(), size_t{1280} * 720 * 4);
  // A 4:3 picture in 16:9: black bars at the sides, picture in the middle.
  const uint8_t* left = &frame->pixels[(size_t{360} * 1280 + 10) * 4];
  EXPECT_EQ(left[0] + left[1] + left[2], 0);
  EXPECT_EQ(left[3], 255);
  EXPECT_FALSE(media.source_waiting(key).waiting);
  EXPECT_FALSE(media.source_error(key));
  // The same object until a new frame comes.
  const CaptureFramePtr a = media.latest_frame(key);
  const CaptureFramePtr b = media.latest_frame(key);
  EXPECT_TRUE(a == b || a->serial < b->serial);
}

TEST_F(MediaManager, MessageClearsWithTheFirstFrame) {
  Media& media = make();
  const std::string key = "c:fallback|Cam";
  sync({key});
  const std::string gone(capture_text::kCameraGone);
  EXPECT_TRUE(eventually([&] { return media.source_error(key) == gone; }));
  EXPECT_TRUE(media.source_waiting(key).waiting);
  ASSERT_TRUE(wait_frame(key));
  EXPECT_FALSE(media.source_error(key));
  EXPECT_EQ(wait_frame(key)->width, 1280u);
}

TEST_F(MediaManager, MissingCameraSaysSo) {
  inputs_.reset();  // the real Linux tables: v4l2
  MediaOptions options;
  media_ = std::make_unique<Media>(make_ffmpeg_path_handle(kFfmpeg), nullptr, options);
  const std::string key = "c:/dev/video-vesperine-missing|USB Camera";
  sync({key});
  const std::string gone(capture_text::kCameraGone);
  EXPECT_TRUE(eventually([&] { return media_->source_error(key) == gone; }));
  EXPECT_TRUE(eventually([] { return ffmpeg_children() == 0; }));  // every candidate tried
  EXPECT_EQ(media_->source_error(key), gone);
  EXPECT_TRUE(media_->source_waiting(key).waiting);
  EXPECT_FALSE(media_->latest_frame(key));
}

// Remembers which cameras the readers reported as sending no picture.
class StallRecorder : public CaptureDeviceLookup {
 public:
  void refresh_device_cache(const std::string&) override {}
  std::optional<std::string> device_index_for_name(const std::string&) const override { return {}; }
  void note_camera_stalled(const std::string& device_id) override {
    std::lock_guard lock(mutex);
    stalled.push_back(device_id);
  }
  std::vector<std::string> noted() {
    std::lock_guard lock(mutex);
    return stalled;
  }

  std::mutex mutex;
  std::vector<std::string> stalled;
};

TEST_F(MediaManager, StalledCandidateGivesWayAfterTheDeadlineAndIsReported) {
  TempDir dir;
  inputs_->fifo = (dir / "never").string();
  ASSERT_EQ(::mkfifo(inputs_->fifo.c_str(), 0600), 0);
  auto recorder = std::make_shared<StallRecorder>();
  constexpr double kDeadline = 2.0;
  make(nullptr, kDeadline).set_device_lookup(recorder);
  // The working camera starts first, so the test knows whether its first picture came in time
  // (a very busy machine can be slower than the deadline, and then it is rightly reported too).
  const auto started = std::chrono::steady_clock::now();
  sync({"c:lavfi|Working"});
  ASSERT_TRUE(wait_frame("c:lavfi|Working"));
  const bool working_in_time =
      std::chrono::steady_clock::now() - started < std::chrono::duration<double>(kDeadline);
  sync({"c:lavfi|Working", "c:stall|Stick"});
  const CaptureFramePtr frame = wait_frame("c:stall|Stick");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 1280u);
  // The camera scan hears of the stall once; a camera that sent pictures in time is not named.
  const std::vector<std::string> noted = recorder->noted();
  EXPECT_EQ(std::count(noted.begin(), noted.end(), "stall|Stick"), 1);
  if (working_in_time) {
    EXPECT_EQ(noted, std::vector<std::string>{"stall|Stick"});
  }
}

// A saved screen that is not among the listed monitors: nothing is captured in its place, not
// even by a first try of FFmpeg's.
TEST_F(MediaManager, ScreenNoLongerConnectedStartsNoFfmpeg) {
  TempDir dir;
  const fs::path ran = dir / "ran";
  const fs::path fake = dir / "ffmpeg";
  test::write_recording_script(fake, ran, "exec sleep 5");
  media_ = std::make_unique<Media>(make_ffmpeg_path_handle(fake.string()), nullptr, MediaOptions{});
  media_->set_device_lookup(std::make_shared<StallRecorder>());  // lists no monitor at all
  const std::string screen = "c:screen:@1|Screen 2";
  sync({screen}, {screen});
  const std::string gone(capture_text::kScreenGone);
  EXPECT_TRUE(eventually([&] { return media_->source_error(screen) == gone; }))
      << media_->source_error(screen).value_or("no message");
  EXPECT_FALSE(fs::exists(ran)) << test::read_file(ran);
  EXPECT_FALSE(media_->latest_frame(screen));
}

TEST_F(MediaManager, StopsOnlyAfterOneAndAHalfSecondsUnwanted) {
  Media& media = make();
  const std::string key = "c:lavfi|Cam";
  sync({key});
  ASSERT_TRUE(wait_frame(key));
  *now_ += 1.4;
  sync({});
  EXPECT_EQ(media.source_count(), 1u);
  sync({key});  // wanted again: keeps running, not restarted
  EXPECT_FALSE(media.source_waiting(key).waiting);
  *now_ += 1.5;
  sync({});
  EXPECT_EQ(media.source_count(), 1u);  // exactly 1.5 s does not expire
  *now_ += 0.1;
  sync({});
  EXPECT_EQ(media.source_count(), 0u);
  EXPECT_FALSE(media.latest_frame(key));
  EXPECT_TRUE(eventually([] { return ffmpeg_children() == 0; }));
}

TEST_F(MediaManager, SizeChangeRestartsCamerasButNotScreens) {
  Media& media = make();
  const std::string camera = "c:lavfi|Cam";
  const std::string screen = "c:screen:@0|Screen 1";
  sync({camera, screen});
  ASSERT_TRUE(wait_frame(camera));
  const CaptureFramePtr screen_frame = wait_frame(screen);
  ASSERT_TRUE(screen_frame);
  EXPECT_EQ(screen_frame->width, 1920u);
  EXPECT_EQ(screen_frame->height, 1080u);

  sync({camera, screen}, {}, 1920, 1080);
  EXPECT_TRUE(media.source_waiting(camera).waiting);  // restarted: no frame yet
  EXPECT_FALSE(media.source_waiting(screen).waiting);
  const CaptureFramePtr big = wait_frame(camera);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width, 1920u);
  EXPECT_EQ(big->pixels.size(), size_t{1920} * 1080 * 4);
  EXPECT_EQ(media.source_count(), 2u);
}

TEST_F(MediaManager, OneScreenAtATime) {
  Media& media = make();
  const std::string s0 = "c:screen:@0|Screen 1";
  const std::string s1 = "c:screen:@1|Screen 2";
  const std::string w0 = "c:window:@0,0,0,320,200,320,200|Editor";

  sync({s0, s1}, {s1, s0});
  EXPECT_EQ(media.active_screen_key(), s0);
  EXPECT_TRUE(media.other_screen_on_air(s1));
  EXPECT_FALSE(media.other_screen_on_air(s0));
  EXPECT_TRUE(media.is_current_screen(s0));
  EXPECT_FALSE(media.is_current_screen(s1));
  EXPECT_TRUE(media.is_current_screen("c:lavfi|Cam"));
  EXPECT_EQ(media.source_count(), 1u);

  media.set_selected_source(s1);
  sync({s0, s1});
  EXPECT_EQ(media.active_screen_key(), s1);
  EXPECT_FALSE(media.other_screen_on_air(s0));  // nothing on air now
  media.set_selected_source(std::nullopt);
  sync({s0, s1});
  EXPECT_EQ(media.active_screen_key(), s0);
  media.set_selected_source(s1);
  sync({s0});  // a selected screen that is not wanted is ignored
  EXPECT_EQ(media.active_screen_key(), s0);
  EXPECT_EQ(media.source_count(), 1u);

  // Windows are crops of their screen's one capture.
  media.set_selected_source(std::nullopt);
  sync({w0, "c:window:@0,0,0,100,100,320,200|Other"}, {w0});
  EXPECT_EQ(media.active_screen_key(), s0);
  EXPECT_EQ(media.source_count(), 1u);
  CaptureFramePtr crop;
  ASSERT_TRUE(eventually([&] { return (crop = media.latest_frame(w0)) != nullptr; }));
  EXPECT_EQ(crop->width, 1280u);
  EXPECT_EQ(crop->height, 720u);
  // A new screen frame gives a new crop; the same one gives the same object.
  CaptureFramePtr next;
  ASSERT_TRUE(eventually([&] { return (next = media.latest_frame(w0)) != crop; }));
  const CaptureFramePtr screen_now = media.latest_frame(s0);
  const CaptureFramePtr c1 = media.latest_frame(w0);
  const CaptureFramePtr c2 = media.latest_frame(w0);
  if (media.latest_frame(s0) == screen_now) {
    EXPECT_EQ(c1, c2);
  }

  media.close_source(w0);
  EXPECT_EQ(media.source_count(), 0u);
  EXPECT_FALSE(media.latest_frame(w0));
}

TEST_F(MediaManager, VideoThatEndsKeepsItsLastFrame) {
  TempDir dir;
  // A name that would be an option or a protocol if it reached FFmpeg as it is.
  const fs::path clip = dir / "-clip:one.mp4";
  auto made = run_and_capture({kFfmpeg, "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               "testsrc2=size=320x240:rate=30", "-t", "1", "-pix_fmt", "yuv420p",
                               "-c:v", "libx264", "-preset", "ultrafast", "file:" + clip.string()},
                              60);
  ASSERT_TRUE(made && made->status.success()) << (made ? made->err : made.error());
  Media& media = make();
  const std::string key = video_source_key(clip.string(), 0, 0);
  sync({key}, {key}, 640, 360);
  const CaptureFramePtr first = wait_frame(key);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 640u);
  EXPECT_EQ(first->height, 360u);
  EXPECT_FALSE(media.source_error(key));
  // The clip plays for a second and ends; its reader and FFmpeg are gone, its last frame stays.
  ASSERT_TRUE(eventually([] { return ffmpeg_children() == 0; }));
  const CaptureFramePtr last = media.latest_frame(key);
  ASSERT_TRUE(last);
  EXPECT_GT(last->serial, first->serial);
  // Whatever the reader does as it ends (dropping or replacing the frame) is done once it is gone.
  ASSERT_TRUE(eventually([] { return threads_named("media-read") == 0; }));
  EXPECT_EQ(media.latest_frame(key), last);
  sync({key}, {key}, 640, 360);  // still wanted at the same size: not started again
  EXPECT_EQ(media.latest_frame(key), last);
}

// A one- or two-second test clip; `extra` goes before the output name.
void make_clip(const fs::path& path, const char* seconds, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv{kFfmpeg, "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                "testsrc2=size=320x240:rate=30", "-t", seconds, "-pix_fmt",
                                "yuv420p", "-c:v", "libx264", "-preset", "ultrafast"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back("file:" + path.string());
  auto made = run_and_capture(argv, 60);
  ASSERT_TRUE(made && made->status.success()) << (made ? made->err : made.error());
}

TEST_F(MediaManager, BrokenVideoFilesSayTheyCannotBeOpened) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_clip(dir / "whole.mp4", "1"));
  const std::string whole = test::read_file(dir / "whole.mp4");
  test::write_file(dir / "truncated.mp4", whole.substr(0, whole.size() / 2));
  test::write_file(dir / "empty.mp4", "");
  test::write_file(dir / "text.mp4", "These are the notices for Sunday.\n");
  ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
  Media& media = make();
  const std::string unreadable(capture_text::kVideoUnreadable);
  for (const char* name : {"truncated.mp4", "empty.mp4", "text.mp4", "pipe.mp4"}) {
    SCOPED_TRACE(name);
    const std::string key = video_source_key((dir / name).string(), 0, 0);
    sync({key}, {key}, 640, 360);
    // FFmpeg's own words ("moov atom not found") give way to the plain sentence.
    EXPECT_TRUE(eventually([&] { return media.source_error(key) == unreadable; }))
        << media.source_error(key).value_or("no message");
    EXPECT_TRUE(eventually([] { return ffmpeg_children() == 0; }));  // nothing waits on the file
    media.close_source(key);
  }
}

// A 10 s clip cut to a fifth of its bytes with its header intact: FFmpeg still takes it for 10 s
// but runs out of pictures after about 2 s, and would repeat the last one for the other 8.
TEST_F(MediaManager, VideoCutShortIsToldAndStaysOnItsLastFrame) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(
      make_clip(dir / "whole.mp4", "10", {"-g", "30", "-movflags", "+faststart"}));
  const std::string whole = test::read_file(dir / "whole.mp4");
  const fs::path cut = dir / "cut.mp4";
  test::write_file(cut, whole.substr(0, whole.size() / 5));
  auto probed = run_and_capture({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                 "format=duration", "-of", "csv=p=0", cut.string()},
                                60);
  ASSERT_TRUE(probed && probed->out.starts_with("10.0")) << (probed ? probed->out : probed.error());

  Media& media = make();
  const std::string stopped(capture_text::kVideoStoppedEarly);
  for (const int loop : {0, 1}) {  // a video slide, and a background (which loops)
    SCOPED_TRACE(loop);
    const std::string key = video_source_key(cut.string(), loop, 0);
    sync({key}, {key}, 640, 360);
    ASSERT_TRUE(wait_frame(key));
    EXPECT_TRUE(eventually([&] { return media.source_error(key) == stopped; }))
        << media.source_error(key).value_or("no message");
    // It ends as a video that reached its end: FFmpeg and the reader gone, the last picture
    // kept, and the message stays for the status line while the video is on the outputs.
    ASSERT_TRUE(eventually([] { return ffmpeg_children() == 0; }));
    ASSERT_TRUE(eventually([] { return threads_named("media-read") == 0; }));
    const CaptureFramePtr last = media.latest_frame(key);
    ASSERT_TRUE(last);
    sync({key}, {key}, 640, 360);
    EXPECT_EQ(media.latest_frame(key), last);
    EXPECT_EQ(media.errors()[key], stopped);
    media.close_source(key);
  }
}

// The status line lists the messages of open sources: a damaged background replaced by a good
// one takes its message with it once it has stopped.
TEST_F(MediaManager, AStoppedSourceTakesItsMessageWithIt) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_clip(dir / "good.mp4", "1"));
  test::write_file(dir / "damaged.mp4", "These are the notices for Sunday.\n");
  Media& media = make();
  const std::string damaged = video_source_key((dir / "damaged.mp4").string(), 1, 0);
  const std::string good = video_source_key((dir / "good.mp4").string(), 1, 0);
  sync({damaged}, {damaged}, 640, 360);
  ASSERT_TRUE(eventually([&] { return media.errors().count(damaged) == 1; }));
  sync({good}, {good}, 640, 360);
  ASSERT_TRUE(wait_frame(good));
  EXPECT_EQ(media.errors().count(damaged), 1u) << "still open for 1.5 s";
  *now_ += 1.6;
  sync({good}, {good}, 640, 360);
  EXPECT_TRUE(media.errors().empty()) << media.errors().begin()->second;
}

// The status line's message is the newest of a source on an output: one kept open but no longer
// shown (a preview still wants it) leaves the line, and a newer one replaces an older.
TEST_F(MediaManager, TheShownMessageIsTheNewestOfASourceOnAnOutput) {
  TempDir dir;
  test::write_file(dir / "first.mp4", "These are the notices for Sunday.\n");
  test::write_file(dir / "second.mp4", "And these for Monday.\n");
  Media& media = make();
  const std::string first = video_source_key((dir / "first.mp4").string(), 1, 0);
  const std::string second = video_source_key((dir / "second.mp4").string(), 1, 0);
  const std::string unreadable(capture_text::kVideoUnreadable);
  sync({first}, {first}, 640, 360);
  // FFmpeg's own line ("moov atom not found") may be shown for a moment before the verdict.
  ASSERT_TRUE(eventually([&] { return media.newest_on_air_message() == SourceMessage{first, unreadable}; }));

  sync({first, second}, {first, second}, 640, 360);
  EXPECT_TRUE(eventually([&] { return media.newest_on_air_message() == SourceMessage{second, unreadable}; }));
  // Off the outputs while still open: its message leaves the line; the other's is shown again.
  sync({first, second}, {first}, 640, 360);
  EXPECT_EQ(media.newest_on_air_message(), (SourceMessage{first, unreadable}));
  sync({first, second}, {}, 640, 360);
  EXPECT_FALSE(media.newest_on_air_message());
  EXPECT_EQ(media.errors().size(), 2u) << "both still open";
}

// A FIFO video with sound: neither its picture's nor its sound's FFmpeg is started, as either
// would wait on the FIFO until the video is closed.
TEST_F(MediaManager, FifoVideoWithSoundStartsNoFfmpeg) {
  TempDir dir;
  const fs::path ran = dir / "ran";
  const fs::path fake = dir / "ffmpeg";
  test::write_recording_script(fake, ran, "exec sleep 5");
  ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle(fake.string()));
  Media& media = make(audio, 8.0, fake.string());
  const std::string key = video_source_key((dir / "pipe.mp4").string(), 0, 1);
  sync({key}, {key}, 640, 360);
  const std::string unreadable(capture_text::kVideoUnreadable);
  EXPECT_TRUE(eventually([&] { return media.source_error(key) == unreadable; }))
      << media.source_error(key).value_or("no message");
  // The sound's stand-in would have been started within sync_sources, and the picture's reader
  // says the file is unreadable instead of starting one; a started stand-in lives for 5 s.
  EXPECT_EQ(children(""), 0);
  EXPECT_FALSE(fs::exists(ran)) << test::read_file(ran);
  media_.reset();
  audio.reset();
}

TEST_F(MediaManager, DecoderComplaintsClearOnceFramesFlowAgain) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(
      make_clip(dir / "clean.mp4", "2", {"-g", "10", "-movflags", "+faststart"}));
  // Damage a few pictures in the middle; the pictures after the next key frame are sound.
  std::string bytes = test::read_file(dir / "clean.mp4");
  const size_t from = bytes.size() * 2 / 5;
  for (size_t i = from; i < from + 2000 && i < bytes.size(); i += 40) bytes[i] ^= 0x55;
  test::write_file(dir / "noisy.mp4", bytes);
  auto decoded = run_and_capture({kFfmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                  (dir / "noisy.mp4").string(), "-f", "null", "-"},
                                 60);
  ASSERT_TRUE(decoded);
  ASSERT_NE(decoded->err.find("error while decoding"), std::string::npos) << decoded->err;

  Media& media = make();
  const std::string key = video_source_key((dir / "noisy.mp4").string(), 0, 0);
  sync({key}, {key}, 640, 360);
  ASSERT_TRUE(wait_frame(key));
  ASSERT_TRUE(eventually([] { return ffmpeg_children() == 0; }));  // played to its end
  EXPECT_TRUE(media.latest_frame(key));
  EXPECT_FALSE(media.source_error(key)) << *media.source_error(key);
}

TEST_F(MediaManager, VideoSoundPlaysInTheMixerAndFadesWhenUnwanted) {
  TempDir dir;
  const fs::path clip = dir / "tone.mp4";
  auto made = run_and_capture({kFfmpeg,      "-hide_banner",
                               "-loglevel",  "error",
                               "-f",         "lavfi",
                               "-i",         "testsrc2=size=160x120:rate=30",
                               "-f",         "lavfi",
                               "-i",         "sine=frequency=440",
                               "-t",         "3",
                               "-pix_fmt",   "yuv420p",
                               "-c:v",       "libx264",
                               "-preset",    "ultrafast",
                               "-c:a",       "aac",
                               clip.string()},
                              60);
  ASSERT_TRUE(made && made->status.success());
  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle(kFfmpeg));
  Media& media = make(audio);
  const std::string key = video_source_key(clip.string(), 1, 1);
  sync({key});
  EXPECT_TRUE(audio->is_playing(sound_channel_key(key)));
  *now_ += 2;
  sync({});
  EXPECT_EQ(media.source_count(), 0u);
  EXPECT_FALSE(audio->is_playing(sound_channel_key(key)));
  media_.reset();
  audio.reset();
}

TEST_F(MediaManager, NothingStartsAfterStopAll) {
  Media& media = make();
  sync({"c:lavfi|Cam", "c:screen:@0|Screen 1"});
  EXPECT_EQ(media.source_count(), 2u);
  media.stop_all_sources();
  EXPECT_EQ(media.source_count(), 0u);
  sync({"c:lavfi|Cam"});
  EXPECT_EQ(media.source_count(), 0u);
  EXPECT_TRUE(eventually([] { return ffmpeg_children() == 0; }));
}

TEST_F(MediaManager, WithoutFfmpegNothingStarts) {
  Media& none = make(nullptr, 8.0, "");
  sync({"c:lavfi|Cam"});
  EXPECT_EQ(none.source_count(), 0u);
  EXPECT_TRUE(none.errors().empty());

  Media& broken = make(nullptr, 8.0, "/nonexistent/ffmpeg");
  sync({"c:lavfi|Cam", "v:10:/v/a.mp4", "x:unknown", "c"});
  EXPECT_EQ(broken.source_count(), 2u);  // other forms are ignored
  const std::string cannot(capture_text::kCouldNotStart);
  EXPECT_TRUE(eventually([&] { return broken.source_error("c:lavfi|Cam") == cannot; }));
  EXPECT_TRUE(eventually([&] { return broken.source_error("v:10:/v/a.mp4") == cannot; }));
  broken.close_source("c:lavfi|Cam");
  EXPECT_FALSE(broken.source_error("c:lavfi|Cam"));
  EXPECT_EQ(broken.source_count(), 1u);
}

TEST_F(MediaManager, BlockedScreenStartsNoCapture) {
  inputs_->screens_allowed = false;
  Media& media = make();
  const std::string window = "c:window:@0,1,2,3,4,5,6|W";
  sync({window});
  EXPECT_EQ(media.source_error(window), "blocked");
  EXPECT_TRUE(media.source_waiting(window).waiting);
  EXPECT_EQ(ffmpeg_children(), 0);
  media.close_source(window);
  EXPECT_FALSE(media.source_error(window));
  EXPECT_FALSE(media.source_error("c:screen:@0|Screen 1"));
}

}  // namespace
}  // namespace vesperine
