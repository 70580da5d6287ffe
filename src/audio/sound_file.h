// Sound-file playback: one FFmpeg decoder per playing sound, and its reader thread that cuts
// FFmpeg's raw f32le output into 100 ms blocks for the mixer.
// Threads: Audio::play_file runs on the UI or compositor thread and starts one reader thread
// per sound; a reader touches only its own channel, stop flag and pipe.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_source.h"
#include "util/channel.h"

namespace vesperine {

// The decoder's command line: raw 48 kHz stereo f32le on standard output, no video.
std::vector<std::string> decoder_arguments(const std::string& ffmpeg, const std::string& path,
                                           bool looping);

// Reads `fd` to its end (or until `stop`, or until the receiver is gone) in 38,400-byte blocks
// and sends each as samples; closes `fd` and releases the sender on the way out.
void read_decoded_audio(Sender<DecodedBlock> sender, std::shared_ptr<std::atomic<bool>> stop,
                        int fd);

}  // namespace vesperine
