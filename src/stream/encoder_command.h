// The encoder's FFmpeg command line. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesperine {

struct EncoderJob;

// Arguments after the program: the sound input on the loopback `sound_port` (input 0), raw RGBA
// frames of the job's canvas on standard input (input 1), H.264 and AAC settings, then the
// job's output arguments, or, with a `relay_port`, FLV to the relays' listener on that loopback
// port.
std::vector<std::string> encoder_arguments(const EncoderJob& job, uint16_t sound_port,
                                           std::optional<uint16_t> relay_port = std::nullopt);

// The stream's sound bit rate, in kbit/s.
inline constexpr uint32_t kAudioKbps = 160;

// A relay's arguments after the program: the encoder's FLV on standard input, copied unchanged
// to the destination that `output_args` name; "-progress" on standard output (its first report
// means the destination is connected), errors only on standard error. `video_kbps` (the job's
// bit rate) sizes its socket's send buffer.
std::vector<std::string> relay_arguments(const std::vector<std::string>& output_args,
                                         uint32_t video_kbps);

// The send buffer a relay asks for: half a second of the stream (the system doubles it), so a
// receiver that stops reading fills it within a second, while it still carries the stream to a
// server about half a second away.
uint32_t relay_send_buffer_bytes(uint32_t video_kbps);

// Options that go with a video encoder, by exact name; none for names not listed.
std::vector<std::string> video_encoder_options(const std::string& encoder);

}  // namespace vesperine
