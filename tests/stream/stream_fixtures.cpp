/*
 * Gives the streaming tests their running parts: two watchers that sample a file's size or an
 * encoder's frame count, two feeders that push sound blocks and pictures at a steady pace, a
 * listening socket, and a reader of ffprobe's output. The watchers append a (time, amount) note
 * when the amount grows, so the queries can binary-search the list by amount, and by time as long
 * as now_s() does not go backwards. Times passed to the queries must come from that same clock.
 * The thread owners raise quit_ and join before their members go, since the loops use those
 * members until they end.
 */
#include "stream/stream_fixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "stream/loopback.h"
#include "support/processes.h"
#include "util/time.h"

namespace vesperine::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The condition is tested before the clock, so a timeout of 0 still gets one try, and a condition
// that comes true during the last sleep counts as success.
bool wait_until(const std::function<bool()>& done, double timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

std::vector<int> ffmpeg_children() { return ffmpeg_children_of(::getpid()); }

// thread_ is declared last in the class, so the mutex, the list and the flag exist before run()
// touches them.
ArrivalWatch::ArrivalWatch(fs::path file) : file_(std::move(file)), thread_([this] { run(); }) {}

ArrivalWatch::~ArrivalWatch() {
  quit_.store(true);
  thread_.join();
}

void ArrivalWatch::run() {
  while (!quit_.load()) {
    std::error_code error;
    // The error_code form turns a missing file into a skipped round instead of an exception, so
    // the watch may start before the file exists.
    const uint64_t size = fs::file_size(file_, error);
    const double now = now_s();
    if (!error) {
      std::lock_guard lock(mutex_);
      // The first size is noted even when it is 0. Readings of 0, 0, 500, 500, 900 leave the notes
      // 0, 500, 900; a file that shrinks adds nothing.
      if (sizes_.empty() || size > sizes_.back().second) sizes_.emplace_back(now, size);
    }
    std::this_thread::sleep_for(10ms);
  }
}

std::optional<double> ArrivalWatch::arrived_at(uint64_t bytes) const {
  std::lock_guard lock(mutex_);
  // Finds the first note of at least this size. With notes (1.00, 0), (1.01, 500), (1.02, 900),
  // asking for 500 gives 1.01, 501 gives 1.02 and 901 gives nothing. The answer is the time of the
  // sample, so it trails the real arrival by up to about one polling step.
  auto it = std::lower_bound(sizes_.begin(), sizes_.end(), bytes,
                             [](const auto& note, uint64_t b) { return note.second < b; });
  if (it == sizes_.end()) return std::nullopt;
  return it->first;
}

uint64_t ArrivalWatch::size_at(double time) const {
  std::lock_guard lock(mutex_);
  // Finds the first note later than the time; the one before it still held then. With the notes
  // above, 1.015 gives 500, and a note stamped exactly at the time counts.
  auto it = std::upper_bound(sizes_.begin(), sizes_.end(), time,
                             [](double t, const auto& note) { return t < note.first; });
  return it == sizes_.begin() ? 0 : std::prev(it)->second;
}

// ---------------------------------------------------------------------------------------------

MadeWatch::MadeWatch(std::shared_ptr<Encoder> encoder)
    : encoder_(std::move(encoder)), thread_([this] { run(); }) {}

MadeWatch::~MadeWatch() {
  quit_.store(true);
  thread_.join();
}

std::optional<double> MadeWatch::made_at(uint64_t index) const {
  std::lock_guard lock(mutex_);
  // Indices start at 0, so frame i exists once the count exceeds i, hence upper_bound rather than
  // lower_bound. With counts 0, 3, 5, index 2 finds the note of 3, index 3 that of 5, and index 5
  // nothing.
  auto it = std::upper_bound(notes_.begin(), notes_.end(), index,
                             [](uint64_t i, const auto& note) { return i < note.second; });
  if (it == notes_.end()) return std::nullopt;
  return it->first;
}

uint64_t MadeWatch::made_by(double time) const {
  std::lock_guard lock(mutex_);
  auto it = std::upper_bound(notes_.begin(), notes_.end(), time,
                             [](double t, const auto& note) { return t < note.first; });
  return it == notes_.begin() ? 0 : std::prev(it)->second;
}

void MadeWatch::run() {
  while (!quit_.load()) {
    // Read before mutex_ is taken, so a query does not have to wait for the encoder's answer.
    const uint64_t frames = encoder_->state_copy().frames;
    const double now = now_s();
    {
      std::lock_guard lock(mutex_);
      if (notes_.empty() || frames > notes_.back().second) notes_.emplace_back(now, frames);
    }
    std::this_thread::sleep_for(20ms);
  }
}

// ---------------------------------------------------------------------------------------------

SilentServer::SilentServer() {
  // Close-on-exec keeps the socket out of programs started meanwhile, which would otherwise hold
  // the port open after the destructor.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed port asks the kernel for a free one; getsockname below reads back which it chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The steps run in order and stop at the first failure, which leaves port_ at 0; the destructor
  // still closes whatever was opened.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd_, 8) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
  if (fd_ >= 0) ::close(fd_);
}

// ---------------------------------------------------------------------------------------------

ToneBus::ToneBus() : thread_([this] { run(); }) {}

ToneBus::~ToneBus() {
  quit_.store(true);
  thread_.join();
}

void ToneBus::subscribe(AudioSink sink) {
  std::lock_guard lock(mutex_);
  sinks_.push_back(std::move(sink));
}

// run() delivers under the same mutex, so once this returns no further block goes to the sink. An
// unknown id changes nothing.
void ToneBus::unsubscribe(uint64_t sink_id) {
  std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [&](const AudioSink& sink) { return sink.id == sink_id; });
}

size_t ToneBus::subscribed() const {
  std::lock_guard lock(mutex_);
  return sinks_.size();
}

void ToneBus::run() {
  auto next = std::chrono::steady_clock::now();
  while (!quit_.load()) {
    // Stepping from the previous deadline rather than from now keeps lateness from adding up;
    // after a stall the overdue blocks follow without a pause.
    next += 10ms;
    std::this_thread::sleep_until(next);
    // A new buffer per round, shared by all sinks, so a block already handed out is not
    // overwritten.
    auto samples = std::make_shared<AudioBlockSamples>();
    for (size_t frame = 0; frame < kBlockFrames; ++frame) {
      const float value = static_cast<float>(0.2 * std::sin(phase_));
      // The phase carries over from block to block, so the tone has no jump at the seams; fmod
      // keeps it small and thus precise.
      phase_ = std::fmod(phase_ + 2.0 * M_PI * 440.0 / kSampleRate, 2.0 * M_PI);
      (*samples)[frame * 2] = value;
      (*samples)[frame * 2 + 1] = value;
    }
    const AudioBlock block = std::move(samples);
    std::lock_guard lock(mutex_);
    for (auto& sink : sinks_) {
      if (!sink.connected->load() || sink.paused->load()) continue;
      // Nothing is retried: a block that is not sent counts as one drop for that sink, and the
      // others still get theirs.
      if (sink.tx.try_send(block) != SendResult::Sent) sink.dropped->fetch_add(1);
    }
  }
}

// ---------------------------------------------------------------------------------------------

FramePusher::FramePusher(std::shared_ptr<Encoder> encoder, uint32_t width, uint32_t height,
                         bool moving)
    : encoder_(std::move(encoder)) {
  // The pictures are built on the new thread, so the constructor returns before the first push,
  // and large sizes delay that push.
  thread_ = std::thread([this, width, height, moving] {
    std::vector<EncoderFrame> frames;
    uint32_t seed = 12345;
    // Noise is costly to make, so eight pictures are prepared and then repeated in a circle; a
    // still one needs a single picture.
    for (int n = 0; n < (moving ? 8 : 1); ++n) {
      auto pixels = std::make_shared<std::vector<uint8_t>>(size_t{width} * height * 4);
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          uint8_t* p = pixels->data() + (size_t{y} * width + x) * 4;
          seed = seed * 1664525u + 1013904223u;
          // Since x stays below width, the ramp ends short of 255: at width 640 the last column
          // gives 639 * 255 / 640 = 254.
          p[0] = static_cast<uint8_t>(x * 255 / width);
          p[1] = static_cast<uint8_t>(y * 255 / height);
          // The top byte is taken because the low bits of such a generator repeat after short
          // periods. The fixed seed makes the noise the same in every run.
          p[2] = moving ? static_cast<uint8_t>(seed >> 24) : 96;
          p[3] = 255;
        }
      }
      frames.push_back(std::move(pixels));
    }
    auto next = std::chrono::steady_clock::now();
    for (size_t n = 0; !quit_.load(); ++n) {
      encoder_->push_frame(frames[n % frames.size()], width, height);
      next += std::chrono::microseconds(33333);
      std::this_thread::sleep_until(next);
    }
  });
}

FramePusher::~FramePusher() { stop(); }

// May be called more than once: after the first join the thread is no longer joinable, so the
// destructor's call does nothing.
void FramePusher::stop() {
  quit_.store(true);
  if (thread_.joinable()) thread_.join();
}

// ---------------------------------------------------------------------------------------------

std::string ProbedStream::get(const std::string& key) const {
  auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

Probe probe_media(const fs::path& path) {
  Probe probe;
  auto run = run_and_capture({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                              "stream=codec_type,codec_name,profile,width,height,r_frame_rate,"
                              "nb_read_frames,sample_rate,channels,duration:format=duration",
                              path.string()},
                             60.0);
  if (!run) {
    probe.error = run.error();
    return probe;
  }
  if (!run->status.success()) {
    probe.error = run->err;
    return probe;
  }
  std::istringstream lines(run->out);
  std::string line;
  ProbedStream current;
  bool in_stream = false, in_format = false;
  while (std::getline(lines, line)) {
    if (line == "[STREAM]") {
      in_stream = true;
      current = {};
    } else if (line == "[/STREAM]") {
      in_stream = false;
      // The first stream of a kind wins; later ones are ignored.
      if (current.get("codec_type") == "video" && !probe.video) probe.video = current;
      if (current.get("codec_type") == "audio" && !probe.audio) probe.audio = current;
    } else if (line == "[FORMAT]") {
      in_format = true;
    } else if (line == "[/FORMAT]") {
      in_format = false;
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      // Splits at the first '=', so a value may itself contain one.
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (in_stream) current.fields[key] = value;
      // Streams report a duration too, so the section decides which one this is. A value that is
      // not a number, such as "N/A", becomes 0.
      if (in_format && key == "duration") probe.duration = std::atof(value.c_str());
    }
  }
  // Means that ffprobe succeeded, not that it found a stream; video and audio may both be empty.
  probe.ok = true;
  return probe;
}

}  // namespace vesperine::test
