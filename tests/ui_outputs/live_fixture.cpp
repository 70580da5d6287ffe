/*
 * Runs a private nginx RTMP receiver for tests and finds child processes by reading /proc. The
 * constructor goes through fixed steps: find the program and module, take a port, write the
 * configuration, spawn, then poll until the port listens. A step that fails leaves its reason in
 * error_ and process_ null, which is what ok() reports, so callers check ok() before using the URL
 * or a recording.
 */
#include "ui_outputs/live_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "stream/loopback.h"

namespace vesperine::test {

namespace fs = std::filesystem;

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep.
bool wait_until(const std::function<bool()>& done, double timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<int> ffmpeg_children() {
  std::vector<int> pids;
  const int self = ::getpid();
  std::error_code error;
  // With the error code, a /proc that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    const size_t open = text.find('(');
    // The stat line reads "pid (name) state parent ...". The name may itself hold spaces or
    // parentheses, so its end is the last ')' and the fields are split only after it.
    const size_t close = text.rfind(')');
    // A process that exited since the listing leaves the text empty and is skipped here.
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    if (parent == self && text.substr(open + 1, close - open - 1) == "ffmpeg") pids.push_back(std::stoi(name));
  }
  return pids;
}

std::string find_program(const std::string& name) {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    std::string folder;
    while (std::getline(list, folder, ':')) folders.push_back(folder);
  }
  // Tried after PATH, so a PATH entry wins; the sbin folders are often absent from a user's PATH.
  folders.insert(folders.end(), {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
  for (const auto& folder : folders) {
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

NginxRtmp::NginxRtmp() {
  const std::string nginx = find_program("nginx");
  const fs::path module = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
  if (nginx.empty() || !fs::exists(module)) {
    error_ = "nginx with the RTMP module (packages nginx, libnginx-mod-rtmp) is not installed";
    return;
  }
  auto port = reserve_loopback_port();
  if (!port) {
    error_ = port.error();
    return;
  }
  port_ = *port;
  const fs::path dir = dir_.path();
  fs::create_directories(dir / "rec");
  // Doubled braces come out single. With daemon and master_process off, nginx stays the very
  // process spawned below, so stopping that one ends the server.
  write_file(dir / "nginx.conf",
             fmt::format(R"(load_module {module};
daemon off;
master_process off;
worker_processes 1;
error_log {dir}/error.log info;
pid {dir}/nginx.pid;
events {{ worker_connections 64; }}
rtmp {{
  server {{
    listen 127.0.0.1:{port};
    chunk_size 4096;
    application live {{
      live on;
      record all;
      record_path {dir}/rec;
      record_unique off;
    }}
  }}
}}
)",
                         fmt::arg("module", module.string()), fmt::arg("dir", dir.string()), fmt::arg("port", port_)));
  SpawnOptions options;
  options.argv = {nginx, "-c", (dir / "nginx.conf").string(), "-p", dir.string(), "-e", (dir / "error.log").string()};
  options.stdout_to_null = options.stderr_to_null = true;
  auto process = Subprocess::spawn(options);
  if (!process) {
    error_ = process.error();
    return;
  }
  process_ = std::move(process).value();
  // Listening once the kernel's table shows the port (a check by connecting would count as a client).
  const std::string local = fmt::format("0100007F:{:04X}", port_);
  // The table writes address and port in hex, the address in little-endian byte order: port 1935
  // gives "0100007F:078F". State 0A means listening.
  const bool listening = wait_until(
      [&] {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        while (std::getline(table, line)) {
          std::istringstream fields(line);
          std::string slot, local_address, remote_address, state;
          fields >> slot >> local_address >> remote_address >> state;
          if (local_address == local && state == "0A") return true;
        }
        return false;
      },
      10.0);
  if (!listening) {
    error_ = "nginx did not start listening: " + read_file(dir / "error.log");
    // Makes ok() false; the log was read first, for the message.
    process_.reset();
  }
}

NginxRtmp::~NginxRtmp() {
  // Runs before the members are destroyed, so nginx stops while its folder dir_ still exists.
  if (process_) process_->stop(3.0);
}

std::string NginxRtmp::server_url() const { return fmt::format("rtmp://127.0.0.1:{}/live", port_); }

fs::path NginxRtmp::recording(const std::string& stream_name) const {
  return dir_.path() / "rec" / (stream_name + ".flv");
}

}  // namespace vesperine::test
