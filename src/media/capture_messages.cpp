/*
 * Turns the lines of a capture FFmpeg's error output into at most one operator sentence each, and
 * keeps the current sentence per source key. The watcher loop cuts the descriptor's bytes into
 * lines and hands each to a chain of rules, where the first match decides and noise gives nothing.
 * What comes out is offered to the shared store, which decides under its own mutex whether the
 * newcomer may replace what is there. Rule order carries meaning: specific causes are tested
 * before the catch-all sentences.
 */
#include "media/capture_messages.h"

#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "media/source_keys.h"
#include "util/text.h"
#include "util/thread_name.h"

namespace vesperine {

// Stores without looking at what is there, so unlike offer() it replaces even a lasting message,
// and the new one is a passing one.
void SourceMessages::set(const std::string& key, std::string message) {
  std::lock_guard lock(mutex_);
  store_locked(key, {std::move(message), false});
}

void SourceMessages::offer(const std::string& key, CaptureMessage message) {
  const bool generic =
      message.text == capture_text::kVideoUnreadable || message.text == capture_text::kDeviceUnreadable;
  std::lock_guard lock(mutex_);
  const auto it = messages_.find(key);
  // With the camera-busy sentence stored, a later kDeviceUnreadable is dropped, so the useful
  // cause stays visible; with FFmpeg's raw words stored, it goes in. A non-generic message gives
  // way only to a lasting one.
  if (it != messages_.end() && (it->second.lasting || (generic && !it->second.ffmpeg_words))) {
    return;
  }
  store_locked(key, std::move(message));
}

// The caller must hold mutex_. The counter is raised before use, so the first stamp is 1 and 0
// stays free to mean "no message" in stamp().
void SourceMessages::store_locked(const std::string& key, CaptureMessage message) {
  messages_[key] =
      Stored{std::move(message.text), message.ffmpeg_words, message.lasting, ++last_stamp_};
}

void SourceMessages::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  messages_.erase(key);
}

void SourceMessages::erase_passing(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto it = messages_.find(key);
  if (it != messages_.end() && !it->second.lasting) messages_.erase(it);
}

uint64_t SourceMessages::stamp(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = messages_.find(key);
  return it == messages_.end() ? 0 : it->second.stamp;
}

// The caller read the stamp under an earlier lock, so another thread may have stored a newer
// message since. Comparing and erasing under one lock keeps that newer one: if stamp 4 was read
// and 5 is there now, nothing is removed.
void SourceMessages::erase_stamped(const std::string& key, uint64_t stamp) {
  std::lock_guard lock(mutex_);
  const auto it = messages_.find(key);
  if (it != messages_.end() && it->second.stamp == stamp && !it->second.lasting) messages_.erase(it);
}

bool SourceMessages::lasting(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = messages_.find(key);
  return it != messages_.end() && it->second.lasting;
}

std::optional<std::string> SourceMessages::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = messages_.find(key);
  if (it == messages_.end()) return std::nullopt;
  return it->second.text;
}

std::map<std::string, std::string> SourceMessages::copy() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> out;
  for (const auto& [key, stored] : messages_) out.emplace(key, stored.text);
  return out;
}

std::optional<SourceMessage> SourceMessages::newest(const std::function<bool(const std::string&)>& include) const {
  std::lock_guard lock(mutex_);
  const std::pair<const std::string, Stored>* found = nullptr;
  for (const auto& entry : messages_) {
    // The stamp is compared first, so include runs only for entries that could still win. It runs
    // with mutex_ held and must not call back into this object, since the mutex is not recursive.
    if ((!found || entry.second.stamp > found->second.stamp) && include(entry.first)) found = &entry;
  }
  if (!found) return std::nullopt;
  return SourceMessage{found->first, found->second.text};
}

namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (contains(text, part)) return true;
  }
  return false;
}

bool ends_with_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (text.ends_with(part)) return true;
  }
  return false;
}

// FFmpeg's log lines from a component carry "[name @ 0x...] " in front; the closing lines that
// name the input ("/dev/video0: Invalid argument") carry none.
bool has_component_prefix(std::string_view line) {
  // "[video4linux2 @ 0x55d0] ioctl failed" passes; "[info] ready" does not, as it has no " @ "
  // before the bracket closes.
  if (!line.starts_with('[')) return false;
  const size_t close = line.find("] ");
  return close != std::string_view::npos && contains(line.substr(0, close), " @ ");
}

CaptureMessage plain(std::string_view text) { return CaptureMessage{std::string(text), false}; }

// The rule for a line no other rule took: the text after the last "] ", unless it is noise
// from FFmpeg's format listings.
std::optional<CaptureMessage> tail_message(std::string_view trimmed) {
  std::string_view tail = trimmed;
  // Searching from the end drops several prefixes at once: "[a @ 0x1] [b @ 0x2] Broken pipe"
  // leaves "Broken pipe".
  if (const size_t bracket = trimmed.rfind("] "); bracket != std::string_view::npos) {
    tail = trimmed.substr(bracket + 2);
  }
  tail = trim(tail);
  // A short single word tells the operator nothing: "yuyv422" is dropped, while "Broken pipe" is
  // kept for its space.
  if (tail.size() < 13 && !contains(tail, " ")) return std::nullopt;
  if (tail.size() >= 9 && tail.starts_with("Supported")) return std::nullopt;
  if (contains_any(tail,
                   {"Supported pixel formats", "Supported modes", "Cannot find a proper format"})) {
    return std::nullopt;
  }
  if (contains(tail, "pixel format") && contains(tail, "not supported")) {
    return plain(capture_text::kPictureFormat);
  }
  if (contains(tail, "framerate") && contains(tail, "not supported")) {
    return plain(capture_text::kFrameRate);
  }
  // Marked as FFmpeg's own words, so a generic sentence arriving later may still replace it.
  return CaptureMessage{std::string(tail), true};
}

CaptureMessage device_gone(bool screen) {
  return plain(screen ? capture_text::kScreenGone : capture_text::kCameraGone);
}

}  // namespace

std::optional<CaptureMessage> capture_error_message(std::string_view line, std::string_view key,
                                                    MessagePlatform platform) {
  const bool linux_rows = platform == MessagePlatform::Linux;
  const std::string_view trimmed = trim(line);
  if (trimmed.empty()) return std::nullopt;
  if (contains(trimmed, "NSKVONotifying")) return std::nullopt;
  if (trimmed.size() >= 5 && trimmed.starts_with("objc[")) return std::nullopt;
  if (contains(trimmed, "falling back to default")) return std::nullopt;

  // This branch returns on every path, so the device rules below never see a video's line. A
  // missing video file therefore keeps its path and reason instead of becoming the camera-gone
  // sentence.
  if (key.size() >= 2 && key.starts_with("v:")) {
    if (contains(trimmed, "Error opening input"))
      return plain(capture_text::kVideoUnreadable);
    // FFmpeg 5.1 names the input and the system's reason instead of "Error opening input".
    if (linux_rows && trimmed.ends_with(": Invalid data found when processing input")) {
      return plain(capture_text::kVideoUnreadable);
    }
    // The demuxer reached the end of a file whose header promises more (MP4 and MOV say
    // "partial file", Matroska and WebM "File ended prematurely"). FFmpeg goes on repeating
    // the last picture, so this is the only sign that the video stopped.
    if (trimmed.ends_with(": partial file") || contains(trimmed, "File ended prematurely")) {
      return CaptureMessage{std::string(capture_text::kVideoStoppedEarly), false, true};
    }
    // Video paths reach FFmpeg as "file:{path}"; the operator knows the path without it.
    std::string_view shown = trimmed;
    // "file:/a/b.mp4: No such file or directory" is shown from "/a/b.mp4" on.
    if (shown.starts_with("file:")) shown.remove_prefix(5);
    return tail_message(shown);
  }

  const bool screen = is_screen_key(key);
  if (contains_any(trimmed, {"Invalid device index", "Video device not found",
                             "Could not find video device"})) {
    return device_gone(screen);
  }
  // Limited to cameras, where a missing device node means an unplugged camera; for a screen key
  // the line goes on to the later rules.
  if (!screen && contains(trimmed, "No such file or directory")) return device_gone(false);
  if (linux_rows) {
    // A camera unplugged while streaming: "ioctl(VIDIOC_DQBUF): No such device".
    if (contains(trimmed, "No such device")) return device_gone(screen);
    // x11grab: the display or the monitor's area is gone.
    if (screen && contains_any(trimmed, {"Cannot open display", "outside the screen size"})) {
      return device_gone(true);
    }
    if (contains_any(trimmed, {"Not a video capture device", "Inappropriate ioctl for device"})) {
      return plain(capture_text::kDeviceUnreadable);
    }
    // A component's own line ending in ": Invalid argument" is let through, so its detail can
    // reach the operator through tail_message. Only the unprefixed closing line becomes the
    // generic sentence here.
    if (!has_component_prefix(trimmed) &&
        ends_with_any(
            trimmed, {": Invalid argument", ": Input/output error", ": Operation not permitted"})) {
      return plain(capture_text::kDeviceUnreadable);
    }
  }
  // The next three groups match without regard to case, so "Permission denied" and "permission
  // denied" are the same. They must stay ahead of the "Error opening input" test, or a line naming
  // both would lose its cause.
  const std::string lowered = to_lower(trimmed);
  if (contains_any(lowered, {"device or resource busy", "could not run graph",
                             "could not run filter", "already in use"})) {
    return plain(capture_text::kCameraBusy);
  }
  if (contains_any(lowered, {"option not found", "unknown input format", "unrecognized option"})) {
    return plain(capture_text::kNoCaptureSupport);
  }
  if (contains_any(lowered, {"not authorized", "denied", "failed to create av capture input",
                             "permission"})) {
    if (linux_rows) {
      return plain(screen ? capture_text::kLinuxScreenBlocked : capture_text::kLinuxCameraBlocked);
    }
    return plain(screen ? capture_text::kMacScreenBlocked : capture_text::kMacCameraBlocked);
  }
  if (contains(trimmed, "Error opening input")) return plain(capture_text::kDeviceUnreadable);
  return tail_message(trimmed);
}

std::optional<std::string> friendly_capture_error(std::string_view line, std::string_view key,
                                                  MessagePlatform platform) {
  auto message = capture_error_message(line, key, platform);
  if (!message) return std::nullopt;
  return std::move(message->text);
}

void watch_capture_errors(int fd, std::shared_ptr<SourceMessages> messages, std::string key,
                          MessagePlatform platform) {
  set_thread_name("media-errors");
  // A line longer than this is handled in pieces, so a stream without line feeds cannot grow
  // the buffer without bound.
  constexpr size_t kMaxLine = 64 * 1024;
  // Holds the unfinished line between reads, since a read can end anywhere.
  std::string pending;
  auto handle_line = [&](std::string_view raw) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string line = utf8_lossy(raw);
    // A noise line stores nothing, so the message already under the key stays.
    if (auto message = capture_error_message(line, key, platform)) {
      messages->offer(key, std::move(*message));
    }
  };
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means every write end is closed; a read error other than an interruption ends the loop
    // the same way.
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    // For "ab\ncd" this handles "ab" and leaves start at 3; the erase after the loop then keeps
    // "cd" for the next read. Erasing inside the loop would shift the text that start points into.
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      handle_line(std::string_view(pending).substr(start, nl - start));
    }
    pending.erase(0, start);
    // Complete lines are already gone, so this measures just the unfinished one. Each piece goes
    // through the rules on its own, and a phrase split across the cut matches in neither.
    if (pending.size() > kMaxLine) {
      handle_line(pending);
      pending.clear();
    }
  }
  // The last line may come without a line feed when FFmpeg dies, and it can be the one that names
  // the cause.
  if (!pending.empty()) handle_line(pending);
  ::close(fd);
}

}  // namespace vesperine
