// A real RTMP receiver on 127.0.0.1 for tests: nginx with its RTMP module and its own
// configuration in a temporary folder, recording each stream it gets to a file.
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

}  // namespace vesperine::test
