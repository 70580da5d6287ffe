/*
 * Checks how the text FFmpeg writes becomes encoder state and the words the operator reads.
 * Progress lines go one at a time through apply_progress_line, which updates counts, rates and
 * status. Error output takes another path: LogLineSplitter cuts it into lines, take_log_level
 * strips the level tag, apply_log_line keeps the newest lines, and encoder_failure_text picks the
 * sentence for a failed run. No process is started; the tests feed strings by hand, mostly from
 * tables whose input or label is traced so that a failure names its row.
 */
#include "stream/encoder_output.h"

#include <gtest/gtest.h>

#include "stream/encoder.h"

namespace vesperine {
namespace {

TEST(EncoderOutput, ProgressLines) {
  using K = EncoderStatus::Kind;
  struct Case {
    const char* line;
    // A count of 7 beforehand tells a kept count from one reset to zero. 18446744073709551616 is
    // one more than uint64_t can hold, so it must leave the 7 as it was.
    uint64_t frames_before;
    uint64_t frames;
    float fps, kbps, speed;
    // Only a frame line moves Starting to Live, and only when the count it leaves is above zero:
    // fps=29.97 with 7 frames already counted stays Starting.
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
      // FFmpeg's own figure is never taken (BitRateIsVesperinesOwn).
      {"bitrate=2496.5kbits/s", 0, 0, 9, 9, 9, K::Starting},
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
    // No case reports a 9, so a figure still at 9 was left alone, while a 0 was written by the
    // line: speed=N/A clears the speed, but a bitrate line does not touch kbps.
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

TEST(EncoderOutput, BitRateIsVesperinesOwn) {
  // Reports as FFmpeg 5.1 writes them (frame, bitrate, total_size, out_time_us), most of them
  // the first ones after a start: FFmpeg's bitrate is total_size over out_time from the first
  // millisecond on, so the stream's header and first key frame read as megabits a second.
  struct Case {
    const char* report;
    float kbps;  // what is shown; 0: no figure
  };
  const Case cases[] = {
      {"frame=1 bitrate=N/A total_size=407 out_time_us=0", 0},
      {"frame=1 bitrate=3248.0kbits/s total_size=406 out_time_us=1000", 0},
      {"frame=29 bitrate=445088.0kbits/s total_size=55636 out_time_us=1000", 0},
      {"bitrate=7037.6kbits/s total_size=112602 out_time_us=128000", 0},
      {"frame=36 bitrate=5248.9kbits/s total_size=167966 out_time_us=256000", 0},
      {"frame=43 bitrate=4279.9kbits/s total_size=262144 out_time_us=490000", 0},
      {"frame=50 bitrate=2888.6kbits/s total_size=262144 out_time_us=726000", 0},
      {"frame=59 bitrate=2097.1kbits/s total_size=262143 out_time_us=999999", 0},
      // From one second of stream on: bytes x 8 over the stream time.
      {"frame=60 bitrate=2097.2kbits/s total_size=262144 out_time_us=1000000", 2097.152f},
      {"frame=63 bitrate=1820.4kbits/s total_size=262144 out_time_us=1152000", 1820.4445f},
      {"frame=69 bitrate=3120.8kbits/s total_size=524288 out_time_us=1344000", 3120.7620f},
      {"frame=90 bitrate=3198.6kbits/s total_size=1202661 out_time_us=3008000", 3198.5665f},
      // FFmpeg without a figure of its own.
      {"frame=150 bitrate=N/A total_size=1250000 out_time_us=5000000", 2000},
      {"frame=150 bitrate=N/A total_size=N/A out_time_us=5000000", 0},
      {"frame=150 bitrate=N/A total_size=1250000 out_time_us=N/A", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    // A figure from the report before is replaced, never kept.
    EncoderState state;
    state.kbps = 9;
    std::string_view rest = c.report;
    // Feeds the report one key=value at a time, in the order it is written, as separate progress
    // lines.
    while (!rest.empty()) {
      const size_t space = rest.find(' ');
      apply_progress_line(state, rest.substr(0, space));
      // The last item has no space after it, and npos + 1 would wrap to 0 and hand back the same
      // text for ever, so the rest is emptied there to end the loop.
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    // The tolerance covers the rounding of the expected values, yet is tight enough that FFmpeg's
    // own 1820.4 would fail against 1820.4445.
    EXPECT_NEAR(state.kbps, c.kbps, 0.01f);
  }
}

// A positive frame count makes a Starting state Live, but a report can still be read after the
// encoder has failed or been asked to stop. It must not bring either state back to Live.
TEST(EncoderOutput, LiveNeverReturnsToStartingAndFinalStaysFinal) {
  EncoderState state;
  state.status = EncoderStatus::failed("gone");
  apply_progress_line(state, "frame=10");
  EXPECT_EQ(state.status, EncoderStatus::failed("gone"));
  state.status = {EncoderStatus::Kind::Stopping, {}};
  apply_progress_line(state, "frame=11");
  EXPECT_EQ(state.status.kind, EncoderStatus::Kind::Stopping);
}

// The mask is four bullets whatever the key's length, so the 13-character key does not show how
// long it is. Each occurrence is masked by itself, which is why abcdabcd gives eight bullets.
TEST(EncoderOutput, Masking) {
  const std::vector<std::string> secrets = {"abcd", "xyz", "long-key-1234"};
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"rtmp://h/live/abcd: Connection refused", "rtmp://h/live/••••: Connection refused"},
      {"abcdabcd", "••••••••"},
      // Keys under four bytes are left alone.
      {"rtmp://h/live/xyz", "rtmp://h/live/xyz"},
      {"x long-key-1234 y long-key-1234", "x •••• y ••••"},
      {"nothing secret", "nothing secret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(mask_secrets(c.in, secrets), c.out);
  }
}

// One line more than the log holds: 61 go in and only the oldest is dropped. The size is asserted
// first because front and back need a log that is not empty.
TEST(EncoderOutput, LogKeepsTheNewestLines) {
  EncoderState full;
  for (int i = 1; i <= 61; ++i) apply_log_line(full, "line " + std::to_string(i));
  ASSERT_EQ(full.log.size(), kEncoderLogLines);
  EXPECT_EQ(full.log.front(), "line 2");
  EXPECT_EQ(full.log.back(), "line 61");
}

TEST(EncoderOutput, SplittingErrorOutput) {
  std::vector<std::string> lines;
  const auto collect = [&](std::string line) { lines.push_back(std::move(line)); };
  LogLineSplitter splitter;
  // Both \r and \n end a line, blanks around a line are trimmed and empty lines are dropped. The
  // unfinished "split ac" waits in the splitter for the next read.
  splitter.feed("frame part one\rpart two\r\n\r   \n  padded  \nsplit ac", collect);
  // The space after \xff also ends the hex escape, which would otherwise swallow the b of "bad". A
  // byte that is not valid UTF-8 comes out as U+FFFD.
  splitter.feed("ross reads\n\xff bad byte", collect);
  // The last line has no line end, so only finish hands it over.
  splitter.finish(collect);
  EXPECT_EQ(lines, (std::vector<std::string>{"frame part one", "part two", "padded",
                                             "split across reads", "\uFFFD bad byte"}));
}

// A level tag counts at the very start or straight after one leading bracketed part such as [tcp @
// 0x1], which stays in the text. The result is true for error, fatal and panic, and false for a
// warning or no level.
TEST(EncoderOutput, LogLevels) {
  struct Case {
    const char* in;
    const char* out;
    bool error;
  };
  const Case cases[] = {
      {"[warning] Guessed Channel Layout for Input Stream #0.0 : stereo",
       "Guessed Channel Layout for Input Stream #0.0 : stereo", false},
      {"[rawvideo @ 0x55] [warning] Thread message queue blocking",
       "[rawvideo @ 0x55] Thread message queue blocking", false},
      {"[fatal] Unknown encoder 'foo'", "Unknown encoder 'foo'", true},
      {"[tcp @ 0x1] [error] Connection refused", "[tcp @ 0x1] Connection refused", true},
      {"[panic] out of memory", "out of memory", true},
      // A tag inside the message is text, not a level.
      {"file [error] .mp4: No such file", "file [error] .mp4: No such file", false},
      {"x[error] y", "x[error] y", false},
      {"no level at all", "no level at all", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // take_log_level edits the string in place, so each case needs its own copy.
    std::string line = c.in;
    EXPECT_EQ(take_log_level(line), c.error);
    EXPECT_EQ(line, c.out);
  }
}

// A kill by signal outranks an error logged earlier, and a sound input that timed out outranks the
// last error, here just "Exiting". Otherwise the last error is shown as it stands; without one,
// warnings in the log explain nothing and the general sentence is used.
TEST(EncoderOutput, FailureTexts) {
  const std::string killed =
      "The encoder (FFmpeg) was closed from outside Vesperine. Start again, and if it keeps "
      "happening, restart the computer";
  const std::string unexplained =
      "The encoder (FFmpeg) ended without saying why. Start again, and if it keeps happening, "
      "restart the computer";
  // The first is an ordinary exit with code 1, the second an end by signal 9.
  const ExitStatus code1{true, 1, 0}, sigkill{false, 0, 9};
  struct Case {
    const char* what;
    std::vector<std::string> log;
    std::optional<ExitStatus> exit;
    std::string last_error;
    std::string text;
  };
  const Case cases[] = {
      {"nothing logged", {}, code1, "", unexplained},
      {"warnings only", {"Guessed Channel Layout for Input Stream #0.0 : stereo"}, code1, "",
       unexplained},
      {"exit unknown", {"Guessed Channel Layout"}, std::nullopt, "", unexplained},
      {"its own error", {"/v/x.mp4: No space left on device", "Thread message queue blocking"},
       code1, "/v/x.mp4: No space left on device", "/v/x.mp4: No space left on device"},
      {"killed after an error", {"Past error"}, sigkill, "Past error", killed},
      {"killed", {"[rawvideo @ 0x5] Thread message queue blocking"}, sigkill, "", killed},
      {"sound input never connected",
       {"tcp://127.0.0.1:5?listen=1&listen_timeout=15000: Connection timed out", "Exiting"},
       code1, "Exiting", "The encoder did not open its sound input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EncoderState state;
    for (const auto& line : c.log) apply_log_line(state, line);
    EXPECT_EQ(encoder_failure_text(state, c.exit, c.last_error), c.text);
  }
}

}  // namespace
}  // namespace vesperine
