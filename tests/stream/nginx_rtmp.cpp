/*
 * Runs real RTMP receivers as child processes and measures what they have recorded. Both
 * constructors take a free port, build a command line and block in start_listening() until the
 * kernel shows the port listening; on failure process_ stays null and error_ holds the reason. The
 * signal methods then act on that process and do nothing when there is none. The counts and frame
 * lists come from the FLV file on disk, through ffprobe or the file size, so they tell what has
 * been written out, not what the receiver still holds in memory.
 */
#include "stream/nginx_rtmp.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "stream/loopback.h"
#include "util/time.h"

namespace vesperine::test {

namespace fs = std::filesystem;

// Gives 0 when no port could be reserved.
uint16_t free_port() {
  auto port = reserve_loopback_port();
  return port ? *port : 0;
}

bool wait_listening(uint16_t port, double timeout_s) {
  const std::string local = fmt::format("0100007F:{:04X}", port);
  const double deadline = now_s() + timeout_s;
  for (;;) {
    // Opened anew on each pass to get a fresh snapshot of the sockets.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local_address, remote_address, state;
      fields >> slot >> local_address >> remote_address >> state;
      // State 0A is LISTEN. The table's heading line is parsed too, but its second word never
      // equals an address.
      if (local_address == local && state == "0A") return true;
    }
    // Checked after the scan, so even a timeout of 0 looks at the table once.
    if (now_s() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// Starts a receiver and waits until it listens on `port`; what went wrong, or empty.
std::string start_listening(const SpawnOptions& options, uint16_t port,
                            std::unique_ptr<Subprocess>& process, const std::function<std::string()>& why_not) {
  auto started = Subprocess::spawn(options);
  if (!started) return started.error();
  process = std::move(started).value();
  if (wait_listening(port, 10.0)) return {};
  // ok() tests only this pointer, so a process that runs but never listened must be dropped to
  // count as failed.
  process.reset();
  return why_not();
}

}  // namespace

std::string find_program(const std::string& name) {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    std::string folder;
    while (std::getline(list, folder, ':')) folders.push_back(folder);
  }
  // Searched after PATH, which for ordinary users often lacks the sbin folders.
  folders.insert(folders.end(), {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
  for (const auto& folder : folders) {
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

NginxRtmp::NginxRtmp() {
  const std::string nginx = find_program("nginx");
  const fs::path module = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
  if (nginx.empty() || !fs::exists(module)) {
    error_ = "nginx with the RTMP module (packages nginx, libnginx-mod-rtmp) is not installed";
    return;
  }
  port_ = free_port();
  const fs::path dir = dir_.path();
  fs::create_directories(dir / "rec");
  // Doubled braces are literal ones to fmt. Without daemon and master process, the spawned process
  // itself holds the connections, so SIGSTOP and SIGKILL reach the right one. With record_unique
  // off the file is named after the stream alone, as recording() expects.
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
                         fmt::arg("module", module.string()), fmt::arg("dir", dir.string()),
                         fmt::arg("port", port_)));
  SpawnOptions options;
  // The -e log also takes errors met before the configuration is read, so the failure text below
  // can quote them.
  options.argv = {nginx, "-c", (dir / "nginx.conf").string(), "-p", dir.string(), "-e",
                  (dir / "error.log").string()};
  options.stdout_to_null = options.stderr_to_null = true;
  error_ = start_listening(options, port_, process_, [&] {
    return "nginx did not start listening: " + read_file(dir / "error.log");
  });
}

NginxRtmp::~NginxRtmp() {
  // A process held by SIGSTOP does not act on a catchable signal until it is continued, so it is
  // woken before it is stopped.
  resume();
  if (process_) process_->stop(3.0);
}

std::string NginxRtmp::server_url() const { return fmt::format("rtmp://127.0.0.1:{}/live", port_); }

fs::path NginxRtmp::recording(const std::string& stream_name) const {
  return dir_.path() / "rec" / (stream_name + ".flv");
}

void NginxRtmp::kill() {
  if (process_) process_->kill_and_wait();
}

void NginxRtmp::pause() {
  if (process_) process_->send_signal(SIGSTOP);
}

void NginxRtmp::resume() {
  if (process_) process_->send_signal(SIGCONT);
}

uint64_t NginxRtmp::bytes_received(const std::string& stream_name) const {
  std::error_code error;
  // The error_code overload does not throw while the file is missing.
  const auto size = fs::file_size(recording(stream_name), error);
  return error ? 0 : size;
}

uint64_t NginxRtmp::frames_received(const std::string& stream_name) const {
  return count_video_frames(recording(stream_name));
}

uint64_t count_video_frames(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(file, error)) return 0;
  // Counts packets without decoding them. A failed or timed-out run also ends as 0, like a missing
  // file.
  auto run = run_and_capture({"ffprobe", "-v", "quiet", "-select_streams", "v", "-count_packets",
                              "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0",
                              file.string()},
                             30.0);
  if (!run || run->out.empty()) return 0;
  return std::strtoull(run->out.c_str(), nullptr, 10);
}

std::vector<RecordedFrame> NginxRtmp::video_frames(const std::string& stream_name) const {
  return list_video_frames(recording(stream_name));
}

std::vector<RecordedFrame> list_video_frames(const fs::path& file) {
  std::vector<RecordedFrame> frames;
  std::error_code error;
  if (!fs::exists(file, error)) return frames;
  auto run = run_and_capture({"ffprobe", "-v", "quiet", "-select_streams", "v", "-show_entries",
                              "packet=pts_time,pos,size", "-of", "compact=p=0", file.string()},
                             60.0);
  if (!run) return frames;
  std::istringstream lines(run->out);
  std::string line;
  while (std::getline(lines, line)) {
    std::map<std::string, std::string> fields;
    std::istringstream parts(line);
    std::string part;
    while (std::getline(parts, part, '|')) {
      // A line such as pts_time=0.033|size=1200|pos=5000 becomes the frame {0.033, 6200}. Fields
      // are looked up by name, so their order does not matter.
      const size_t eq = part.find('=');
      if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    // Looking up an absent key creates it empty, so missing and empty fields are both skipped
    // here.
    if (fields["pts_time"].empty() || fields["pos"].empty() || fields["size"].empty()) continue;
    frames.push_back({std::atof(fields["pts_time"].c_str()),
                      std::strtoull(fields["pos"].c_str(), nullptr, 10) +
                          std::strtoull(fields["size"].c_str(), nullptr, 10)});
  }
  return frames;
}

// ---------------------------------------------------------------------------------------------

ListeningFfmpeg::ListeningFfmpeg(std::string stream_name, int receive_buffer_bytes)
    : stream_name_(std::move(stream_name)), port_(free_port()) {
  SpawnOptions options;
  // The options before -i apply to the input: FFmpeg acts as the server for a single connection.
  // The stream is copied, not re-encoded, so recorded packets match those sent.
  options.argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-listen", "1",
                  "-recv_buffer_size", std::to_string(receive_buffer_bytes),
                  "-i", server_url() + "/" + stream_name_,
                  "-c", "copy", "-f", "flv", (dir_.path() / "got.flv").string()};
  options.stdout_to_null = options.stderr_to_null = true;
  error_ = start_listening(options, port_, process_,
                           [] { return std::string("ffmpeg did not start listening"); });
}

ListeningFfmpeg::~ListeningFfmpeg() {
  resume();
  if (process_) process_->stop(3.0);
}

std::string ListeningFfmpeg::server_url() const {
  return fmt::format("rtmp://127.0.0.1:{}/live", port_);
}

void ListeningFfmpeg::pause() {
  if (process_) process_->send_signal(SIGSTOP);
}

void ListeningFfmpeg::resume() {
  if (process_) process_->send_signal(SIGCONT);
}

uint64_t ListeningFfmpeg::frames_received() const {
  return count_video_frames(dir_.path() / "got.flv");
}

bool ListeningFfmpeg::wait_ended(double timeout_s) {
  // False as well when FFmpeg never started; the exit status itself is not looked at.
  return process_ && process_->wait_for(timeout_s).has_value();
}

}  // namespace vesperine::test
