#include "stream/relays.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>

#include <fmt/format.h>

#include "stream/encoder_command.h"
#include "stream/encoder_output.h"
#include "stream/peer_window.h"
#include "util/subprocess.h"
#include "util/thread_name.h"
#include "util/time.h"

namespace vesperine {

namespace {

constexpr int kPollMs = 100;
constexpr size_t kReadBytes = 64 * 1024;
// What a relay's input pipe holds: little, so that a relay held up by its destination is seen
// as one at once rather than after the seconds of stream a full-sized pipe takes.
constexpr int kRelayPipeBytes = 16 * 1024;
// Once the encoder's stream has ended: time for the relays to take what is still queued, and
// then to send it and finish their destinations' streams.
constexpr double kDrainSeconds = 3.0;
constexpr double kFinishSeconds = 3.0;
// How often the servers' reading is looked at.
constexpr double kReadCheckSeconds = 0.5;
// What a destination's server must have acknowledged to count as having taken stream data:
// more than the connection's opening (RTMP's handshake is about 3 KiB, a secure one's a little
// more), less than a second of any stream.
constexpr uint64_t kTakenBytes = 16 * 1024;

struct Chunk {
  std::shared_ptr<const std::string> bytes;
  double queued_at = 0.0;
};

struct Relay {
  uint32_t number = 0;
  std::string name;
  std::unique_ptr<Subprocess> process;
  std::deque<Chunk> pending;
  size_t offset = 0;  // bytes of pending.front() already written
  LogLineSplitter log;
  std::string progress_line;
  bool logged = false;
  bool certificate = false;  // its server's certificate was refused
  bool connected = false;    // it reported progress: its server answered and took the stream
  bool taken = false;        // its server has taken stream data
  // When the stream's first bytes were queued for it: its server has to answer from then on
  // (the encoder itself may take a while to start on a busy machine).
  std::optional<double> fed_since;
  // While the system tells its server's window (peer_window.h): the window when its server
  // was last seen keeping up with reading, and when.
  std::optional<std::pair<double, PeerWindow>> kept_up;
  // When its server was first seen not keeping up since then: the stall began between the two.
  std::optional<double> lagging_since;
  uint32_t behind_shown = 0;  // tenths of a second, as last put in the state
  bool lost = false;
};

void set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void shrink_pipe(int fd) {
#ifdef F_SETPIPE_SZ
  ::fcntl(fd, F_SETPIPE_SZ, kRelayPipeBytes);
#else
  (void)fd;
#endif
}

bool contains_nocase(std::string_view text, std::string_view lower_needle) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find(lower_needle) != std::string::npos;
}

// Reads what a non-blocking descriptor holds. False at its end (or on an error).
template <class OnBytes>
bool read_available(int fd, OnBytes&& on_bytes) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n > 0) {
      on_bytes(std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

class RelayFanout {
 public:
  RelayFanout(RelayJob job, std::shared_ptr<SharedEncoderState> state)
      : job_(std::move(job)), state_(std::move(state)) {}

  void run(UniqueFd listener) {
    UniqueFd source = accept_encoder(listener);
    listener.reset();
    if (source.get() < 0) return;
    start_relays();
    bool source_open = true;
    double drain_until = 0.0;
    for (;;) {
      const double now = now_s();
      judge_relays(now);
      if (std::none_of(relays_.begin(), relays_.end(), [](const Relay& r) { return !r.lost; })) {
        fail_all_lost();
        return;  // closing `source` makes the encoder end
      }
      if (!source_open && (nothing_pending() || now >= drain_until)) break;
      poll_once(source, source_open);
      if (!source_open && drain_until == 0.0) drain_until = now_s() + kDrainSeconds;
    }
    finish();
  }

 private:
  UniqueFd accept_encoder(const UniqueFd& listener) {
    for (;;) {
      if (!state_->edit([](EncoderState& s) { return s.status.is_running(); })) return UniqueFd();
      pollfd fd{listener.get(), POLLIN, 0};
      if (::poll(&fd, 1, kPollMs) > 0 && (fd.revents & POLLIN)) {
        const int accepted = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) return UniqueFd(accepted);
      }
    }
  }

  void start_relays() {
    relays_.resize(job_.names.size());
    for (size_t i = 0; i < relays_.size(); ++i) {
      Relay& relay = relays_[i];
      relay.number = static_cast<uint32_t>(i);
      relay.name = job_.names[i];
      SpawnOptions spawn;
      spawn.argv.push_back(job_.ffmpeg_path);
      for (auto& arg : relay_arguments(job_.output_args[i], job_.video_kbps)) {
        spawn.argv.push_back(std::move(arg));
      }
      spawn.pipe_stdin = spawn.pipe_stdout = spawn.pipe_stderr = true;
      auto process = Subprocess::spawn(spawn);
      if (!process) {
        store(fmt::format("{}: {}", relay.name, process.error()));
        give_up(relay, "FFmpeg could not be started");
        continue;
      }
      relay.process = std::move(process).value();
      set_nonblocking(relay.process->stdin_fd());
      shrink_pipe(relay.process->stdin_fd());
      set_nonblocking(relay.process->stdout_fd());
      set_nonblocking(relay.process->stderr_fd());
    }
  }

  void poll_once(UniqueFd& source, bool& source_open) {
    enum class Kind { Source, Stdin, Stdout, Stderr };
    std::vector<pollfd> fds;
    std::vector<std::pair<Kind, Relay*>> owners;
    if (source_open) {
      fds.push_back({source.get(), POLLIN, 0});
      owners.emplace_back(Kind::Source, nullptr);
    }
    for (Relay& relay : relays_) {
      if (relay.lost) continue;
      const Subprocess& p = *relay.process;
      if (!relay.pending.empty() && p.stdin_fd() >= 0) {
        fds.push_back({p.stdin_fd(), POLLOUT, 0});
        owners.emplace_back(Kind::Stdin, &relay);
      }
      if (p.stdout_fd() >= 0) {
        fds.push_back({p.stdout_fd(), POLLIN, 0});
        owners.emplace_back(Kind::Stdout, &relay);
      }
      if (p.stderr_fd() >= 0) {
        fds.push_back({p.stderr_fd(), POLLIN, 0});
        owners.emplace_back(Kind::Stderr, &relay);
      }
    }
    if (::poll(fds.data(), fds.size(), kPollMs) <= 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto [kind, relay] = owners[i];
      if (relay && relay->lost) continue;
      switch (kind) {
        case Kind::Source: source_open = read_source(source); break;
        case Kind::Stdin: write_pending(*relay); break;
        case Kind::Stdout: read_progress(*relay); break;
        case Kind::Stderr:
          if (!read_log(*relay)) give_up(*relay, {});
          break;
      }
    }
  }

  // False at the end of the encoder's stream.
  bool read_source(const UniqueFd& source) {
    read_buffer_.resize(kReadBytes);
    const ssize_t n = ::read(source.get(), read_buffer_.data(), read_buffer_.size());
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    // Each chunk holds just its bytes: a stalled destination's queue holds many small reads.
    const Chunk chunk{std::make_shared<const std::string>(read_buffer_.data(), static_cast<size_t>(n)),
                      now_s()};
    for (Relay& relay : relays_) {
      if (relay.lost) continue;
      if (!relay.fed_since) relay.fed_since = chunk.queued_at;
      relay.pending.push_back(chunk);
      write_pending(relay);
    }
    return true;
  }

  void write_pending(Relay& relay) {
    while (!relay.lost && !relay.pending.empty()) {
      const std::string& bytes = *relay.pending.front().bytes;
      const ssize_t n = ::write(relay.process->stdin_fd(), bytes.data() + relay.offset,
                                bytes.size() - relay.offset);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) give_up(relay, {});
        return;
      }
      relay.offset += static_cast<size_t>(n);
      if (relay.offset == bytes.size()) {
        relay.pending.pop_front();
        relay.offset = 0;
      }
    }
  }

  void read_progress(Relay& relay) {
    const bool open = read_available(relay.process->stdout_fd(), [&](std::string_view bytes) {
      for (char c : bytes) {
        if (c != '\n') {
          relay.progress_line += c;
          continue;
        }
        if (relay.progress_line.rfind("progress=", 0) == 0) relay.connected = true;
        relay.progress_line.clear();
      }
    });
    if (!open) relay.process->close_stdout();
  }

  // False at the end of the relay's error output: it has ended.
  bool read_log(Relay& relay) {
    const auto on_line = [&](std::string line) {
      if (contains_nocase(line, "certificate")) relay.certificate = true;
      relay.logged = true;
      store(fmt::format("{}: {}", relay.name, line));
    };
    const bool open = read_available(relay.process->stderr_fd(), [&](std::string_view bytes) {
      relay.log.feed(bytes, on_line);
    });
    if (!open) {
      relay.log.finish(on_line);
      relay.process->close_stderr();
    }
    return open;
  }

  void judge_relays(double now) {
    const bool look = now - read_checked_at_ >= kReadCheckSeconds;
    if (look) read_checked_at_ = now;
    for (Relay& relay : relays_) {
      if (relay.lost) continue;
      if (look && relay.connected) look_at_server(relay, now);
      if (!relay.connected && relay.fed_since && now - *relay.fed_since > kRelayConnectSeconds) {
        give_up(relay, fmt::format("its server did not answer for {:.0f} s", kRelayConnectSeconds));
        continue;
      }
      // The operator hears of a stall as early as it may have begun; a destination is given
      // up only once it surely passed the limit.
      if (behind_seconds(relay, relay.lagging_since, now) > kRelayBacklogSeconds) {
        give_up(relay, fmt::format("it fell {:.0f} s behind", kRelayBacklogSeconds));
        continue;
      }
      // Stream queued for a server that is still answering is not lateness yet.
      const std::optional<double> kept_up_at =
          relay.kept_up ? std::optional<double>(relay.kept_up->first) : std::nullopt;
      show_behind(relay, relay.connected ? behind_seconds(relay, kept_up_at, now) : 0.0);
    }
  }

  void look_at_server(Relay& relay, double now) {
    const std::optional<PeerWindow> window = peer_window(relay.process->pid());
    // Where the system cannot tell, the relay's first report stands for it.
    if (!relay.taken && (!window || window->acknowledged >= kTakenBytes)) mark_taken(relay);
    if (window) note_reading(relay, *window, now);
  }

  void mark_taken(Relay& relay) {
    relay.taken = true;
    state_->edit([](EncoderState& s) {
      s.awaits_destination = false;
      if (s.status.kind == EncoderStatus::Kind::Starting && s.frames > 0) {
        s.status = {EncoderStatus::Kind::Live, {}};
      }
    });
  }

  // Notes whether its server has read nearly all that its system took in since it last kept
  // up. A server that has stopped reading still takes the stream into its buffers (and its
  // window still grows a little), which hides it for seconds before the relay itself is held
  // up.
  static void note_reading(Relay& relay, const PeerWindow& window, double now) {
    constexpr uint64_t kEnoughToJudge = 4096;
    bool kept_up = !relay.kept_up || window.acknowledged < relay.kept_up->second.acknowledged;
    if (!kept_up) {
      const auto& before = relay.kept_up->second;
      const uint64_t taken_in = window.acknowledged - before.acknowledged;
      const uint64_t read =
          window.right_edge > before.right_edge ? window.right_edge - before.right_edge : 0;
      // So little taken in tells nothing of the server; the relay does: one held up by its
      // server leaves stream waiting in its queue.
      kept_up = taken_in < kEnoughToJudge ? relay.pending.empty() : 4 * read >= 3 * taken_in;
    }
    if (kept_up) {
      relay.kept_up.emplace(now, window);
      relay.lagging_since.reset();
    } else if (!relay.lagging_since) {
      relay.lagging_since = now;
    }
  }

  // The age of the oldest stream waiting in its queue, or how long its server has not kept up
  // with reading (since `lagging_from`), whichever is more.
  static double behind_seconds(const Relay& relay, std::optional<double> lagging_from, double now) {
    double behind = relay.pending.empty() ? 0.0 : now - relay.pending.front().queued_at;
    if (lagging_from) behind = std::max(behind, now - *lagging_from);
    return behind;
  }

  void show_behind(Relay& relay, double behind) {
    const auto tenths = static_cast<uint32_t>(std::clamp(behind * 10.0, 0.0, 1e9));
    if (tenths == relay.behind_shown) return;
    relay.behind_shown = tenths;
    state_->edit([&](EncoderState& s) {
      if (relay.number < s.behind_s.size()) s.behind_s[relay.number] = static_cast<float>(tenths) / 10.0f;
    });
  }

  // Kills and reaps the relay, keeps its last words and notes the destination as lost.
  void give_up(Relay& relay, std::string why) {
    if (relay.lost) return;
    relay.lost = true;
    relay.pending.clear();
    if (relay.process) {
      const ExitStatus status = relay.process->kill_and_wait();
      if (relay.process->stderr_fd() >= 0) read_log(relay);
      if (why.empty() && !relay.logged) why = "its relay ended with " + status.describe();
      relay.process.reset();
    }
    if (!why.empty()) store(fmt::format("{}: given up: {}", relay.name, why));
    relay.behind_shown = 0;
    state_->edit([&](EncoderState& s) {
      if (relay.number < s.behind_s.size()) s.behind_s[relay.number] = 0;
      if (std::find(s.failed.begin(), s.failed.end(), relay.number) == s.failed.end()) {
        s.failed.push_back(relay.number);
      }
    });
  }

  void fail_all_lost() {
    std::vector<LostDestination> lost;
    for (const Relay& relay : relays_) {
      using How = LostDestination::How;
      const How how = relay.certificate ? How::Certificate
                      : relay.connected ? How::ConnectionLost
                                        : How::NeverConnected;
      lost.push_back({relay.name, how});
    }
    const std::string text = mask_secrets(destinations_lost_text(lost), job_.secrets);
    state_->edit([&](EncoderState& s) {
      if (s.status.is_running()) s.status = EncoderStatus::failed(text);
    });
  }

  bool nothing_pending() const {
    return std::all_of(relays_.begin(), relays_.end(),
                       [](const Relay& r) { return r.lost || r.pending.empty(); });
  }

  // The encoder's stream has ended: each relay finishes its destination's stream and ends.
  void finish() {
    for (Relay& relay : relays_) {
      if (!relay.lost) relay.process->close_stdin();
    }
    const double deadline = now_s() + kFinishSeconds;
    for (Relay& relay : relays_) {
      if (relay.lost) continue;
      const double left = std::max(0.0, deadline - now_s());
      if (!relay.process->wait_for(left)) relay.process->kill_and_wait();
      if (relay.process->stderr_fd() >= 0) read_log(relay);
      relay.process.reset();
    }
  }

  void store(const std::string& line) {
    std::string masked = mask_secrets(line, job_.secrets);
    state_->edit([&](EncoderState& s) { apply_log_line(s, std::move(masked)); });
  }

  RelayJob job_;
  std::shared_ptr<SharedEncoderState> state_;
  std::vector<Relay> relays_;
  std::string read_buffer_;
  double read_checked_at_ = 0.0;
};

}  // namespace

void encoder_relay_thread(RelayJob job, UniqueFd listener,
                          std::shared_ptr<SharedEncoderState> state) {
  set_thread_name("enc-relay");
  RelayFanout(std::move(job), std::move(state)).run(std::move(listener));
}

}  // namespace vesperine
