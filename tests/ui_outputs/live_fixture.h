// Real parts for the job tests, on 127.0.0.1 only: an nginx RTMP receiver with its own
// configuration in a temporary folder, and a look at this process's FFmpeg children.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/subprocess.h"

namespace vesperine::test {

// Polls `done` every 20 ms until it holds or the time is up.
bool wait_until(const std::function<bool()>& done, double timeout_s);
// Process ids of this process's children named "ffmpeg".
std::vector<int> ffmpeg_children();
std::string find_program(const std::string& name);  // an absolute path, or empty

class NginxRtmp {
 public:
  // Starts nginx in the foreground on a free loopback port; check ok() (and error()) after.
  NginxRtmp();
  ~NginxRtmp();
  bool ok() const { return process_ != nullptr; }
  const std::string& error() const { return error_; }
  std::string server_url() const;  // "rtmp://127.0.0.1:{port}/live"
  // What nginx recorded of the stream published under this name.
  std::filesystem::path recording(const std::string& stream_name) const;

 private:
  TempDir dir_;
  uint16_t port_ = 0;
  std::unique_ptr<Subprocess> process_;
  std::string error_;
};

}  // namespace vesperine::test
