// The encoder's FFmpeg command line. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesperine {

struct EncoderJob;

// Arguments after the program: the sound input on the loopback `sound_port` (input 0), raw RGBA
// frames of the job's canvas on standard input (input 1), H.264 and AAC settings, then the
// job's output arguments.
std::vector<std::string> encoder_arguments(const EncoderJob& job, uint16_t sound_port);

// Options that go with a video encoder, by exact name; none for names not listed.
std::vector<std::string> video_encoder_options(const std::string& encoder);

}  // namespace vesperine
