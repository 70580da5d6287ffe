#include "stream/encoder_command.h"

#include <algorithm>

#include <fmt/format.h>

#include "stream/encoder.h"

namespace vesperine {

std::vector<std::string> video_encoder_options(const std::string& encoder) {
  if (encoder == "libx264") return {"-preset", "veryfast", "-profile:v", "high", "-sc_threshold", "0"};
  if (encoder == "h264_qsv") return {"-preset", "veryfast"};
  if (encoder == "h264_amf") return {"-usage", "lowlatency", "-rc", "cbr"};
  if (encoder == "h264_nvenc") return {"-preset", "p4", "-tune", "ll", "-rc", "cbr"};
  if (encoder == "h264_videotoolbox") return {"-realtime", "1", "-allow_sw", "1", "-profile:v", "high"};
  return {};
}

std::vector<std::string> encoder_arguments(const EncoderJob& job, uint16_t sound_port,
                                           std::optional<uint16_t> relay_port) {
  // Each error output line carries its level, so an error of FFmpeg's own can be told from a
  // warning.
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "level+warning", "-nostats",
                                   "-progress", "pipe:1"};
  if (job.stats_period) args.insert(args.end(), {"-stats_period", "1"});
  // Input 0, the sound: FFmpeg listens and our sound feeder connects. It comes first so that
  // the listener is up before FFmpeg waits for the first frame on its standard input.
  args.insert(args.end(), {"-thread_queue_size", "1024", "-probesize", "32", "-analyzeduration",
                           "0", "-f", "f32le", "-ar", "48000", "-ac", "2", "-i",
                           fmt::format("tcp://127.0.0.1:{}?listen=1&listen_timeout=15000",
                                       sound_port)});
  // Input 1, the frames.
  args.insert(args.end(), {"-thread_queue_size", "64", "-probesize", "32", "-analyzeduration",
                           "0", "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
                           fmt::format("{}x{}", job.canvas[0], job.canvas[1]), "-framerate",
                           "30", "-i", "pipe:0"});
  args.insert(args.end(), {"-map", "1:v", "-map", "0:a", "-c:v", job.encoder});
  for (auto& option : video_encoder_options(job.encoder)) args.push_back(std::move(option));
  args.insert(args.end(), {"-s", job.hd1080 ? "1920x1080" : "1280x720"});
  args.insert(args.end(), {"-pix_fmt", "yuv420p", "-r", "30", "-g", "60", "-keyint_min", "60"});
  // 64-bit arithmetic: twice a large saved bit rate must not wrap.
  const uint64_t kbps = job.bitrate_kbps;
  args.insert(args.end(), {"-b:v", fmt::format("{}k", kbps), "-maxrate", fmt::format("{}k", kbps),
                           "-bufsize", fmt::format("{}k", 2 * kbps)});
  args.insert(args.end(), {"-c:a", "aac", "-b:a", fmt::format("{}k", kAudioKbps), "-ar", "48000", "-ac", "2"});
  if (relay_port) {
    args.insert(args.end(), {"-f", "flv", fmt::format("tcp://127.0.0.1:{}", *relay_port)});
  } else {
    args.insert(args.end(), job.output_args.begin(), job.output_args.end());
  }
  return args;
}

uint32_t relay_send_buffer_bytes(uint32_t video_kbps) {
  constexpr uint64_t kFloor = 16 * 1024;
  constexpr uint64_t kCeiling = 4 * 1024 * 1024;
  // Bytes per second over 8 (kbit/s x 1000 / 8) times half a second.
  const uint64_t half_second = (uint64_t{video_kbps} + kAudioKbps) * 1000 / 16;
  return static_cast<uint32_t>(std::clamp(half_second, kFloor, kCeiling));
}

std::vector<std::string> relay_arguments(const std::vector<std::string>& output_args,
                                         uint32_t video_kbps) {
  // The FLV header names both streams and carries their set-up, so nothing needs probing and
  // the relay passes the first frames on at once.
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-nostats",
                                   "-progress", "pipe:1", "-probesize", "32",
                                   "-analyzeduration", "0", "-f", "flv", "-i", "pipe:0",
                                   "-map", "0", "-c", "copy", "-send_buffer_size",
                                   std::to_string(relay_send_buffer_bytes(video_kbps))};
  args.insert(args.end(), output_args.begin(), output_args.end());
  return args;
}

}  // namespace vesperine
