/*
 * Checks the argument lists built for FFmpeg, as text and without starting a process. job()
 * supplies a baseline, each test changes the fields it is about, and split() turns a readable
 * command line into the vector to compare with. One test pins the whole list; the others cut out
 * the part they care about, so they depend on where options stand as well as on their values.
 */
#include "stream/encoder_command.h"

#include <gtest/gtest.h>

#include "stream/encoder.h"

namespace vesperine {
namespace {

// Cuts at every single space, so "a b" gives two items, while a double or trailing space gives an
// empty one. An expected argument that itself contains a space cannot be written this way.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t space = text.find(' ', start);
    // On the last word space is npos, and npos - start is still large enough for substr to take
    // the rest of the text.
    out.push_back(text.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return out;
}

EncoderJob job() {
  EncoderJob j;
  j.output_args = {"-f", "flv", "rtmp://h/app/key"};
  j.ffmpeg_path = "/usr/bin/ffmpeg";
  j.encoder = "libx264";
  // The canvas is 720p while hd1080 asks for 1080p, so the input size and the output size can be
  // told apart in the expected text.
  j.canvas = {1280, 720};
  j.bitrate_kbps = 4500;
  j.hd1080 = true;
  j.stats_period = true;
  return j;
}

// Order matters because FFmpeg applies options to the next input or output named. Audio over TCP
// is input 0 and raw video on pipe:0 is input 1, hence "-map 1:v -map 0:a". The first -s describes
// the incoming canvas, the second the encoded picture.
TEST(EncoderCommand, FullCommandLine) {
  EXPECT_EQ(encoder_arguments(job(), 40123),
            split("-hide_banner -loglevel level+warning -nostats -progress pipe:1 -stats_period 1 "
                  "-thread_queue_size 1024 -probesize 32 -analyzeduration 0 -f f32le -ar 48000 "
                  "-ac 2 -i tcp://127.0.0.1:40123?listen=1&listen_timeout=15000 "
                  "-thread_queue_size 64 -probesize 32 -analyzeduration 0 -f rawvideo -pix_fmt "
                  "rgba -s 1280x720 -framerate 30 -i pipe:0 -map 1:v -map 0:a -c:v libx264 "
                  "-preset veryfast -profile:v high -sc_threshold 0 -s 1920x1080 -pix_fmt "
                  "yuv420p -r 30 -g 60 -keyint_min 60 -b:v 4500k -maxrate 4500k -bufsize 9000k "
                  "-c:a aac -b:a 160k -ar 48000 -ac 2 -f flv rtmp://h/app/key"));
}

TEST(EncoderCommand, Variants) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, so each case can carry its
    // own edit.
    void (*edit)(EncoderJob&);
    const char* expected;  // the arguments between "-map 0:a" and "-c:a"
  };
  // Only the encoder's own options and the output size vary between cases; the rate settings
  // follow the bit rate, with -bufsize at twice its value. For 4294967295 that is 8589934590,
  // which needs more than 32 bits.
  const Case cases[] = {
      {"libx264 at 720p", [](EncoderJob& j) { j.hd1080 = false; },
       "-c:v libx264 -preset veryfast -profile:v high -sc_threshold 0 -s 1280x720 -pix_fmt "
       "yuv420p -r 30 -g 60 -keyint_min 60 -b:v 4500k -maxrate 4500k -bufsize 9000k"},
      {"unknown encoder gets no options", [](EncoderJob& j) { j.encoder = "h264_vaapi"; },
       "-c:v h264_vaapi -s 1920x1080 -pix_fmt yuv420p -r 30 -g 60 -keyint_min 60 -b:v 4500k "
       "-maxrate 4500k -bufsize 9000k"},
      {"nvenc", [](EncoderJob& j) { j.encoder = "h264_nvenc"; },
       "-c:v h264_nvenc -preset p4 -tune ll -rc cbr -s 1920x1080 -pix_fmt yuv420p -r 30 -g 60 "
       "-keyint_min 60 -b:v 4500k -maxrate 4500k -bufsize 9000k"},
      {"qsv", [](EncoderJob& j) { j.encoder = "h264_qsv"; },
       "-c:v h264_qsv -preset veryfast -s 1920x1080 -pix_fmt yuv420p -r 30 -g 60 -keyint_min 60 "
       "-b:v 4500k -maxrate 4500k -bufsize 9000k"},
      {"amf", [](EncoderJob& j) { j.encoder = "h264_amf"; },
       "-c:v h264_amf -usage lowlatency -rc cbr -s 1920x1080 -pix_fmt yuv420p -r 30 -g 60 "
       "-keyint_min 60 -b:v 4500k -maxrate 4500k -bufsize 9000k"},
      {"videotoolbox", [](EncoderJob& j) { j.encoder = "h264_videotoolbox"; },
       "-c:v h264_videotoolbox -realtime 1 -allow_sw 1 -profile:v high -s 1920x1080 -pix_fmt "
       "yuv420p -r 30 -g 60 -keyint_min 60 -b:v 4500k -maxrate 4500k -bufsize 9000k"},
      {"name compared exactly", [](EncoderJob& j) { j.encoder = "LIBX264"; },
       "-c:v LIBX264 -s 1920x1080 -pix_fmt yuv420p -r 30 -g 60 -keyint_min 60 -b:v 4500k "
       "-maxrate 4500k -bufsize 9000k"},
      {"a huge rate does not wrap", [](EncoderJob& j) { j.bitrate_kbps = 4294967295u; },
       "-c:v libx264 -preset veryfast -profile:v high -sc_threshold 0 -s 1920x1080 -pix_fmt "
       "yuv420p -r 30 -g 60 -keyint_min 60 -b:v 4294967295k -maxrate 4294967295k -bufsize "
       "8589934590k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EncoderJob j = job();
    c.edit(j);
    const auto args = encoder_arguments(j, 1);
    // The slice starts just past the value of the second -map and ends before the audio codec, so
    // both markers must be present in this order.
    const auto from = std::find(args.begin(), args.end(), "0:a") + 1;
    const auto to = std::find(args.begin(), args.end(), "-c:a");
    EXPECT_EQ(std::vector<std::string>(from, to), split(c.expected));
  }
}

TEST(EncoderCommand, WithoutStatsPeriodAndWithASmallCanvas) {
  EncoderJob j = job();
  j.stats_period = false;
  j.canvas = {320, 180};
  j.hd1080 = false;
  j.output_args = {"-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-f", "mp4",
                   "/r/Service.mp4"};
  const auto args = encoder_arguments(j, 9);
  EXPECT_EQ(std::find(args.begin(), args.end(), "-stats_period"), args.end());
  // The seventh argument directly follows "pipe:1", which shows that the value of -stats_period is
  // gone along with its name.
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 7),
            split("-hide_banner -loglevel level+warning -nostats -progress pipe:1 -thread_queue_size"));
  // The small canvas appears as the input size, while the output is still 1280x720: it follows
  // hd1080, not the canvas.
  EXPECT_NE(std::find(args.begin(), args.end(), "320x180"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "1280x720"), args.end());
  // The five output arguments must come last and unchanged.
  EXPECT_EQ(std::vector<std::string>(args.end() - 5, args.end()), j.output_args);
}

// The expected sizes match half a second of video plus the 160 kbit/s of audio: 4000 + 160 = 4160
// kbit/s is 520000 bytes a second, half of which is 260000. A rate of 0 would give 10000 and is
// raised to 16384; the largest rate is held at 4194304, 4 MiB.
TEST(EncoderCommand, RelaySendBufferHoldsHalfASecondOfTheStream) {
  const struct {
    uint32_t kbps;
    const char* bytes;
  } cases[] = {{0, "16384"}, {150, "19375"}, {4000, "260000"}, {4294967295u, "4194304"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kbps);
    const auto args = relay_arguments({"-f", "flv", "rtmp://h/app/key"}, c.kbps);
    // The buffer option has to stand directly before the output's own arguments; whatever precedes
    // these five is not compared.
    EXPECT_EQ(std::vector<std::string>(args.end() - 5, args.end()),
              split(std::string("-send_buffer_size ") + c.bytes + " -f flv rtmp://h/app/key"));
  }
}

}  // namespace
}  // namespace vesperine
