#include "stream/encoder_output.h"

#include <gtest/gtest.h>

#include "stream/encoder.h"

namespace vesperine {
namespace {

TEST(EncoderOutput, ProgressLines) {
  using K = EncoderStatus::Kind;
  struct Case {
    const char* line;
    uint64_t frames_before;
    uint64_t frames;
    float fps, kbps, speed;
    K status;
  };
  // Each line is applied to a Starting state with fps, kbps and speed at 9.
  const Case cases[] = {
      {"frame=0", 0, 0, 9, 9, 9, K::Starting},
      {"frame=1", 0, 1, 9, 9, 9, K::Live},
      {"  frame= +5  ", 0, 5, 9, 9, 9, K::Live},
      {"frame=-3", 0, 0, 9, 9, 9, K::Starting},
      {"frame=++3", 0, 0, 9, 9, 9, K::Starting},
      // An unreadable count keeps the last one, which still counts for Live.
      {"frame=abc", 7, 7, 9, 9, 9, K::Live},
      {"frame=18446744073709551616", 7, 7, 9, 9, 9, K::Live},
      {"fps=29.97", 7, 7, 29.97f, 9, 9, K::Starting},
      {"fps=0.00", 0, 0, 0, 9, 9, K::Starting},
      {"fps=nan", 0, 0, 0, 9, 9, K::Starting},
      {"bitrate=2496.5kbits/s", 0, 0, 9, 2496.5f, 9, K::Starting},
      {"bitrate=  52.5kbits/s", 0, 0, 9, 52.5f, 9, K::Starting},
      {"bitrate=N/A", 0, 0, 9, 0, 9, K::Starting},
      {"bitrate=1kbits/skbits/s", 0, 0, 9, 1, 9, K::Starting},
      {"speed=1.02x", 0, 0, 9, 9, 1.02f, K::Starting},
      {"speed=   0x", 0, 0, 9, 9, 0, K::Starting},
      {"speed=N/A", 0, 0, 9, 9, 0, K::Starting},
      {"speed=2xx", 0, 0, 9, 9, 2, K::Starting},
      {"progress=continue", 0, 0, 9, 9, 9, K::Starting},
      {"no equals sign", 0, 0, 9, 9, 9, K::Starting},
      {"", 0, 0, 9, 9, 9, K::Starting},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EncoderState state;
    state.fps = state.kbps = state.speed = 9;
    state.frames = c.frames_before;
    apply_progress_line(state, c.line);
    EXPECT_EQ(state.frames, c.frames);
    EXPECT_FLOAT_EQ(state.fps, c.fps);
    EXPECT_FLOAT_EQ(state.kbps, c.kbps);
    EXPECT_FLOAT_EQ(state.speed, c.speed);
    EXPECT_EQ(state.status.kind, c.status);
  }
}

TEST(EncoderOutput, LiveNeverReturnsToStartingAndFinalStaysFinal) {
  EncoderState state;
  state.status = EncoderStatus::failed("gone");
  apply_progress_line(state, "frame=10");
  EXPECT_EQ(state.status, EncoderStatus::failed("gone"));
  state.status = {EncoderStatus::Kind::Stopping, {}};
  apply_progress_line(state, "frame=11");
  EXPECT_EQ(state.status.kind, EncoderStatus::Kind::Stopping);
}

TEST(EncoderOutput, Masking) {
  const std::vector<std::string> secrets = {"abcd", "xyz", "ab|c[d]'e", "long-key-1234"};
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"rtmp://h/live/abcd: Connection refused", "rtmp://h/live/••••: Connection refused"},
      {"abcdabcd", "••••••••"},
      // Keys under four bytes are left alone.
      {"rtmp://h/live/xyz", "rtmp://h/live/xyz"},
      {"Slave '[f=flv]rtmp://h/ab|c[d]'e' failed", "Slave '[f=flv]rtmp://h/••••' failed"},
      // The tee-escaped form that FFmpeg may echo back.
      {"rtmp://h/ab\\|c\\[d\\]\\'e", "rtmp://h/••••"},
      {"x long-key-1234 y long-key-1234", "x •••• y ••••"},
      {"nothing secret", "nothing secret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(mask_secrets(c.in, secrets), c.out);
  }
}

TEST(EncoderOutput, SlaveNumbers) {
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"[tee @ 0x1] Slave muxer #1 failed: Connection refused, continuing with 1/2 slaves.", 1},
      {"Slave muxer #12 failed", 12},
      {"Slave muxer # failed", std::nullopt},
      {"Slave muxer #x", std::nullopt},
      {"Slave muxer #99999999999 failed", std::nullopt},
      {"slave muxer #1", std::nullopt},
      {"nothing", std::nullopt},
  };
  for (const auto& [line, number] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(failed_slave_number(line), number);
  }
}

TEST(EncoderOutput, LogLines) {
  EncoderState state;
  apply_log_line(state, "[tee] Slave muxer #1 failed: Broken pipe", 3);
  apply_log_line(state, "[tee] Slave muxer #1 failed: again", 3);
  apply_log_line(state, "[tee] Slave muxer # failed", 3);
  EXPECT_EQ(state.failed, std::vector<uint32_t>{1});
  // FFmpeg never names the last slave when all fail.
  apply_log_line(state, "[tee @ 0x5] All tee outputs failed.", 3);
  EXPECT_EQ(state.failed, (std::vector<uint32_t>{1, 0, 2}));

  EncoderState full;
  for (int i = 1; i <= 61; ++i) apply_log_line(full, "line " + std::to_string(i), 0);
  ASSERT_EQ(full.log.size(), kEncoderLogLines);
  EXPECT_EQ(full.log.front(), "line 2");
  EXPECT_EQ(full.log.back(), "line 61");
}

TEST(EncoderOutput, SplittingErrorOutput) {
  std::vector<std::string> lines;
  const auto collect = [&](std::string line) { lines.push_back(std::move(line)); };
  LogLineSplitter splitter;
  splitter.feed("frame part one\rpart two\r\n\r   \n  padded  \nsplit ac", collect);
  splitter.feed("ross reads\n\xff bad byte", collect);
  splitter.finish(collect);
  EXPECT_EQ(lines, (std::vector<std::string>{"frame part one", "part two", "padded",
                                             "split across reads", "\uFFFD bad byte"}));
}

TEST(EncoderOutput, FailureTexts) {
  using K = EncoderStatus::Kind;
  struct Case {
    const char* what;
    std::vector<std::string> log;
    std::vector<std::string> names;
    K status;
    const char* text;
  };
  const Case cases[] = {
      {"recording, nothing logged", {}, {}, K::Live, "The encoder stopped"},
      {"recording error", {"Guessed Channel Layout", "/v/x.mp4: No space left on device"}, {},
       K::Live, "/v/x.mp4: No space left on device"},
      {"one destination refused",
       {"rtmp://127.0.0.1:5/live/••••: Connection refused"},
       {"YouTube"},
       K::Starting,
       "Could not connect to YouTube. Check the internet connection and the server address and "
       "stream key in Stream setup, then go live again."},
      {"all tee outputs failed",
       {"[tee @ 0x1] Slave muxer #0 failed: Connection refused, continuing with 1/2 slaves.",
        "[tee @ 0x1] All tee outputs failed.",
        "Error initializing output stream 0:1 --"},
       {"YouTube", "Facebook", "Church site"},
       K::Starting,
       "Could not connect to YouTube, Facebook or Church site. Check the internet connection and "
       "the server address and stream key in Stream setup, then go live again."},
      {"lost while live",
       {"av_interleaved_write_frame(): Broken pipe",
        "Error writing trailer of rtmp://h/live/••••: Broken pipe"},
       {"Twitch"},
       K::Live,
       "The connection to Twitch was lost. Check the internet connection, then go live again."},
      {"certificate refused",
       {"[tls @ 0x1] Peer certificate failed verification",
        "rtmps://h:443/app/••••: Input/output error"},
       {"Facebook"},
       K::Starting,
       "The secure connection to Facebook could not be verified, so nothing was sent. Check the "
       "server address in Stream setup and that this computer's date and time are right, then "
       "go live again."},
      {"one of two failed, then the encoder broke",
       {"[tee] Slave muxer #1 failed: Connection refused, continuing with 1/2 slaves.",
        "Unknown encoder 'h264_nvenc'"},
       {"A", "B"},
       K::Starting,
       "Unknown encoder 'h264_nvenc'"},
      {"sound input never connected",
       {"tcp://127.0.0.1:5?listen=1&listen_timeout=15000: Connection timed out"},
       {"A"},
       K::Starting,
       "The encoder did not open its sound input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EncoderState state;
    state.status.kind = c.status;
    for (const auto& line : c.log) apply_log_line(state, line, c.names.size());
    EXPECT_EQ(encoder_failure_text(state, c.names), c.text);
  }
}

}  // namespace
}  // namespace vesperine
