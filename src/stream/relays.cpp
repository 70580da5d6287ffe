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
#include "stream/loss_texts.h"
#include "stream/peer_window.h"
#include "util/subprocess.h"
#include "util/thread_name.h"
#include "util/time.h"

namespace vesperine {

namespace {

// A destination behind at the end is waited for at most until it is past the backlog limit.
static_assert(kRelayEndSeconds + 1.0 < kEncoderLongestEndSeconds);

constexpr int kPollMs = 100;
constexpr size_t kReadBytes = 64 * 1024;
// What a relay's input pipe holds: little, so that a relay held up by its destination is seen
// as one at once rather than after the seconds of stream a full-sized pipe takes.
constexpr int kRelayPipeBytes = 16 * 1024;
// How often the servers' reading is looked at.
constexpr double kReadCheckSeconds = 0.5;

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
  RelayEndSigns signs;    // what its error output told of its connection
  bool connected = false;  // it reported progress: its server answered and took the stream
  RelayTrack track;
  uint32_t behind_shown = 0;   // tenths of a second, as last put in the state
  uint32_t sending_shown = 0;  // the same for the stream it still has to send at the end
  std::optional<double> finishing_since;  // its input closed at the end: it finishes
  std::optional<PeerWindow> last_window;  // its connection at the last look, where the system tells
  bool probed = false;  // the system probes its connection once it is idle
  bool lost = false;
  DestinationLoss why = DestinationLoss::NoConnection;  // once lost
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
    for (;;) {
      judge_relays(now_s());
      if (std::none_of(relays_.begin(), relays_.end(), [](const Relay& r) { return !r.lost; })) {
        if (source_open_) fail_all_lost();
        return;  // closing `source` makes the encoder end
      }
      // Once the stream has ended, each destination gets what is queued for it; the rules
      // above bound how long that may take.
      if (!source_open_ && nothing_pending()) break;
      poll_once(source);
      if (!source_open_) show_sending_last();
    }
    finish(source);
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
        give_up(relay, DestinationLoss::RelayFailed, "FFmpeg could not be started");
        continue;
      }
      relay.process = std::move(process).value();
      set_nonblocking(relay.process->stdin_fd());
      shrink_pipe(relay.process->stdin_fd());
      set_nonblocking(relay.process->stdout_fd());
      set_nonblocking(relay.process->stderr_fd());
    }
  }

  void poll_once(const UniqueFd& source) {
    enum class Kind { Source, Stdin, Stdout, Stderr };
    std::vector<pollfd> fds;
    std::vector<std::pair<Kind, Relay*>> owners;
    if (source_open_) {
      fds.push_back({source.get(), POLLIN, 0});
      owners.emplace_back(Kind::Source, nullptr);
    }
    for (Relay& relay : relays_) {
      if (relay.lost || !relay.process) continue;  // given up, or finished and reaped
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
        case Kind::Source:
          source_open_ = read_source(source);
          if (!source_open_) ended_at_ = now_s();
          break;
        case Kind::Stdin: write_pending(*relay); break;
        case Kind::Stdout: read_progress(*relay); break;
        case Kind::Stderr:
          // A finishing relay's output ends as it ends; it is reaped in finish().
          if (!read_log(*relay) && !relay->finishing_since) give_up(*relay, std::nullopt, {});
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
      if (!relay.track.fed_since) relay.track.fed_since = chunk.queued_at;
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
        if (errno != EAGAIN && errno != EWOULDBLOCK) give_up(relay, std::nullopt, {});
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
      note_relay_error_line(relay.signs, line);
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
      if (relay.lost || !relay.process) continue;
      if (!source_open_) keep_window_told(relay);
      RelaySample sample;
      sample.now = now;
      if (!source_open_) sample.ended_at = ended_at_;
      sample.finishing_since = relay.finishing_since;
      if (!relay.pending.empty()) sample.oldest_queued_at = relay.pending.front().queued_at;
      sample.reported_progress = relay.connected;
      sample.looked = look && relay.connected;
      if (sample.looked) {
        sample.window = peer_window(relay.process->pid());
        relay.last_window = sample.window;
      }
      const RelayJudgement judgement = judge_relay(relay.track, sample);
      if (judgement.taken_now) mark_taken();
      switch (judgement.verdict) {
        case RelayVerdict::NoAnswer:
          give_up(relay, verdict_loss(judgement.verdict),
                  fmt::format("its server did not answer for {:.0f} s", kRelayConnectSeconds));
          break;
        case RelayVerdict::TooFarBehind:
          give_up(relay, verdict_loss(judgement.verdict), fmt::format("it fell {:.0f} s behind", kRelayBacklogSeconds));
          break;
        case RelayVerdict::NotFinishing:
          give_up(relay, verdict_loss(judgement.verdict), "its server stopped taking the end of the stream");
          break;
        case RelayVerdict::Keep: show_behind(relay, judgement.behind_s); break;
      }
    }
  }

  // Once the stream has ended, nothing more is sent to a server that has all of it, however long
  // another destination takes to catch up: only the system's probes tell that it reads again.
  // Its connection exists once its relay reports progress.
  static void keep_window_told(Relay& relay) {
    if (relay.probed || !relay.connected) return;
    keep_peer_window_told(relay.process->pid());
    relay.probed = true;
  }

  void mark_taken() {
    state_->edit([](EncoderState& s) {
      s.awaits_destination = false;
      if (s.status.kind == EncoderStatus::Kind::Starting && s.frames > 0) {
        s.status = {EncoderStatus::Kind::Live, {}};
      }
    });
  }

  // Seconds of stream still queued for it: the stream arrives in real time, so the span of
  // its queue's arrival times.
  static double queued_seconds(const Relay& relay) {
    if (relay.pending.empty()) return 0.0;
    return relay.pending.back().queued_at - relay.pending.front().queued_at;
  }

  static uint32_t tenths(double seconds) {
    return static_cast<uint32_t>(std::clamp(seconds * 10.0, 0.0, 1e9));
  }

  // What of the end it has still not taken: the queue, and what waits in the system's buffers
  // since its server last kept up, so a stalled server is not shown as nearly done.
  void show_sending_last() {
    for (Relay& relay : relays_) {
      const uint32_t shown =
          relay.lost ? 0 : tenths(missed_end_seconds(relay.track, ended_at_, queued_seconds(relay)));
      if (shown == relay.sending_shown) continue;
      relay.sending_shown = shown;
      state_->edit([&](EncoderState& s) {
        if (s.sending_last_s.size() < relays_.size()) s.sending_last_s.resize(relays_.size(), 0.0f);
        s.sending_last_s[relay.number] = static_cast<float>(shown) / 10.0f;
      });
    }
  }

  void show_behind(Relay& relay, double behind) {
    const uint32_t shown = tenths(behind);
    if (shown == relay.behind_shown) return;
    relay.behind_shown = shown;
    state_->edit([&](EncoderState& s) {
      if (relay.number < s.behind_s.size()) s.behind_s[relay.number] = static_cast<float>(shown) / 10.0f;
    });
  }

  // Kills and reaps the relay, keeps its last words and notes the destination as lost, and why:
  // `why` when a rule gave it up, else (its relay ended by itself) what its relay said.
  // `note` is the log's own words for it.
  void give_up(Relay& relay, std::optional<DestinationLoss> why, std::string note) {
    if (relay.lost) return;
    relay.lost = true;
    // Given up after the stream ended: the end of the service is what it misses.
    if (!source_open_) {
      const double missed = missed_end_seconds(relay.track, ended_at_, queued_seconds(relay));
      state_->edit([&](EncoderState& s) { s.missed_end.push_back({relay.name, missed}); });
    }
    relay.pending.clear();
    if (relay.process) {
      const ExitStatus status = relay.process->kill_and_wait();
      if (relay.process->stderr_fd() >= 0) read_log(relay);
      if (note.empty() && !relay.logged) note = "its relay ended with " + status.describe();
      relay.process.reset();
    }
    // Its relay reporting progress means its server accepted the stream, even where it closed
    // the connection before the rules' next look at what it had taken.
    relay.why = why ? *why : relay_end_loss(relay.signs, relay.connected || relay.track.taken);
    if (!note.empty()) store(fmt::format("{}: given up: {}", relay.name, note));
    relay.behind_shown = 0;
    state_->edit([&](EncoderState& s) {
      if (relay.number < s.behind_s.size()) s.behind_s[relay.number] = 0;
      if (std::find(s.failed.begin(), s.failed.end(), relay.number) == s.failed.end()) {
        s.failed.push_back(relay.number);
        s.failed_why.push_back(relay.why);
      }
    });
  }

  void fail_all_lost() {
    std::vector<LostDestination> lost;
    for (const Relay& relay : relays_) lost.push_back({relay.name, relay.why});
    const std::string text = mask_secrets(destinations_lost_text(lost), job_.secrets);
    state_->edit([&](EncoderState& s) {
      if (s.status.is_running()) s.status = EncoderStatus::failed(text);
    });
  }

  bool nothing_pending() const {
    return std::all_of(relays_.begin(), relays_.end(),
                       [](const Relay& r) { return r.lost || r.pending.empty(); });
  }

  // Every relay has taken all of the stream: each sends what it still holds, finishes its
  // destination's stream and ends, as long as the rules allow.
  void finish(const UniqueFd& source) {
    show_sending_last();
    read_checked_at_ = 0.0;  // look at the servers at once
    for (;;) {
      bool running = false;
      for (Relay& relay : relays_) {
        if (relay.lost || !relay.process) continue;
        if (!relay.finishing_since && server_took_all_sent(relay.track, relay.last_window)) {
          relay.process->close_stdin();
          relay.finishing_since = now_s();
        }
        if (relay.process->try_wait()) {
          if (relay.process->stderr_fd() >= 0) read_log(relay);
          relay.process.reset();
          show_behind(relay, 0.0);
        } else {
          running = true;
        }
      }
      if (!running) return;
      judge_relays(now_s());
      show_sending_last();
      poll_once(source);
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
  bool source_open_ = true;  // the encoder's stream has not ended
  double ended_at_ = 0.0;    // when it ended
};

}  // namespace

void encoder_relay_thread(RelayJob job, UniqueFd listener,
                          std::shared_ptr<SharedEncoderState> state) {
  set_thread_name("enc-relay");
  RelayFanout(std::move(job), std::move(state)).run(std::move(listener));
}

}  // namespace vesperine
