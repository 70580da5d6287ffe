// Real RTMP receivers on 127.0.0.1 for tests, each recording what it gets to a file: nginx with
// its RTMP module and its own configuration in a temporary folder, and FFmpeg listening for one
// stream with a receive buffer of a size the test chooses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine::test {

uint16_t free_port();
// True once something listens on 127.0.0.1:port (read from the kernel's table, so a
// one-connection receiver is not used up by the check).
bool wait_listening(uint16_t port, double timeout_s);
std::string find_program(const std::string& name);  // an absolute path, or empty

// One video frame of a recording: its time in the stream, and the file size at which the file
// holds it whole.
struct RecordedFrame {
  double pts = 0.0;
  uint64_t end = 0;
};

// What a recording (FLV or MP4) holds so far: how many video frames, and which (in the order
// they were written). Nothing while there is no file.
uint64_t count_video_frames(const std::filesystem::path& file);
std::vector<RecordedFrame> list_video_frames(const std::filesystem::path& file);

class NginxRtmp {
 public:
  // Starts nginx in the foreground on a free port; check ok() (and error()) after.
  NginxRtmp();
  ~NginxRtmp();
  bool ok() const { return process_ != nullptr; }
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }
  std::string server_url() const;  // "rtmp://127.0.0.1:{port}/live"
  std::filesystem::path recording(const std::string& stream_name) const;
  void kill();  // SIGKILL, as a receiver that dies mid-stream
  // SIGSTOP and SIGCONT: a receiver that stops reading while its connections stay open.
  void pause();
  void resume();
  // Video frames of the stream recorded so far (0 while nothing arrived).
  uint64_t frames_received(const std::string& stream_name) const;
  // Bytes of the stream recorded so far (0 while nothing arrived); cheap enough to poll.
  uint64_t bytes_received(const std::string& stream_name) const;
  // The video frames of the stream recorded so far, in the order they were written.
  std::vector<RecordedFrame> video_frames(const std::string& stream_name) const;

 private:
  TempDir dir_;
  uint16_t port_ = 0;
  std::unique_ptr<Subprocess> process_;
  std::string error_;
};

// FFmpeg listening for one RTMP stream, `stream_name`, and recording it. Its connection's
// receive buffer is fixed at `receive_buffer_bytes` (the system doubles it), so how much of a
// stream its system takes in while it does not read does not depend on how the system has tuned
// the connection so far.
class ListeningFfmpeg {
 public:
  ListeningFfmpeg(std::string stream_name, int receive_buffer_bytes);
  ~ListeningFfmpeg();
  bool ok() const { return process_ != nullptr; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  std::string server_url() const;  // "rtmp://127.0.0.1:{port}/live"
  // SIGSTOP and SIGCONT, as NginxRtmp's.
  void pause();
  void resume();
  uint64_t frames_received() const;
  // It ends by itself once the stream it got has ended. False if it has not within timeout_s.
  bool wait_ended(double timeout_s);

 private:
  TempDir dir_;
  std::string stream_name_;
  uint16_t port_ = 0;
  std::unique_ptr<Subprocess> process_;
  std::string error_;
};

}  // namespace vesperine::test
