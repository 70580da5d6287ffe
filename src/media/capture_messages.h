// FFmpeg's error lines turned into one short sentence for the operator, and the watcher thread
// that reads a capture FFmpeg's error output into the manager's message map.
// Threads: friendly_capture_error is pure. watch_capture_errors is a thread body (one per
// FFmpeg run); it takes only the message map's lock, for one look-up and one store per line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vesperine {

// One source's operator message, with the key it is stored under.
struct SourceMessage {
  std::string key;
  std::string text;
  friend bool operator==(const SourceMessage&, const SourceMessage&) = default;
};

// One operator message: a sentence of the system's own, or FFmpeg's own words when no rule knew
// the line.
struct CaptureMessage {
  std::string text;
  bool ffmpeg_words = false;
  // Stays until the source is started again: no later line replaces it, no later frame clears it.
  bool lasting = false;
};

// The operator messages of every source, by key; shared by the manager, the reader threads and
// the watchers. Every stored message gets a new stamp, so a reader can tell a message it has
// already seen from a newer one.
class SourceMessages {
 public:
  void set(const std::string& key, std::string message);
  // Stores the message, except that one of the two generic sentences does not replace a
  // sentence of the system's own already there (FFmpeg's words it does replace).
  void offer(const std::string& key, CaptureMessage message);
  void erase(const std::string& key);
  // Removes the message under the key unless it is a lasting one.
  void erase_passing(const std::string& key);
  // The stamp of the message under the key; 0 when there is none.
  uint64_t stamp(const std::string& key) const;
  // Removes the message under the key only while it is still the one with this stamp and not a
  // lasting one.
  void erase_stamped(const std::string& key, uint64_t stamp);
  // Whether the message under the key is a lasting one.
  bool lasting(const std::string& key) const;
  std::optional<std::string> get(const std::string& key) const;
  std::map<std::string, std::string> copy() const;
  // The most recently stored message among the keys `include` accepts; none when there is none.
  std::optional<SourceMessage> newest(const std::function<bool(const std::string&)>& include) const;

 private:
  struct Stored {
    std::string text;
    bool ffmpeg_words = false;
    bool lasting = false;
    uint64_t stamp = 0;
  };
  void store_locked(const std::string& key, CaptureMessage message);

  mutable std::mutex mutex_;
  std::map<std::string, Stored> messages_;  // guarded by mutex_
  uint64_t last_stamp_ = 0;                 // guarded by mutex_
};

// Which wording the messages use where the operating system's own steps differ.
enum class MessagePlatform { Linux, MacOS };

namespace capture_text {
inline constexpr std::string_view kVideoUnreadable = "Couldn't open this video file";
// The file ends before the length its header gives (a copy or download cut short).
inline constexpr std::string_view kVideoStoppedEarly =
    "This video stopped early. The file may be damaged; choose another one";
inline constexpr std::string_view kDeviceUnreadable = "Couldn't open this screen or camera";
inline constexpr std::string_view kScreenGone =
    "That screen isn't connected any more. Choose it again";
inline constexpr std::string_view kCameraGone =
    "That camera isn't connected any more. Plug it back in; Vesperine finds it again by itself";
inline constexpr std::string_view kCameraBusy =
    "Another app is using this camera (Zoom, Teams, OBS or a browser tab). Close it, then press "
    "Try again";
inline constexpr std::string_view kNoCaptureSupport =
    "This copy of FFmpeg can't capture screens or cameras. Install the full FFmpeg, or choose it "
    "in Stream setup";
inline constexpr std::string_view kMacScreenBlocked =
    "macOS blocked screen recording for Vesperine: open Cameras & screens and follow the three "
    "steps";
inline constexpr std::string_view kMacCameraBlocked =
    "macOS blocked the camera for Vesperine: open System Settings, Privacy & Security, Camera, and "
    "switch Vesperine on";
inline constexpr std::string_view kLinuxScreenBlocked =
    "This desktop session doesn't let Vesperine record the screen: open Cameras & screens for "
    "what to do";
inline constexpr std::string_view kLinuxCameraBlocked =
    "Linux didn't let Vesperine open the camera: log in at this computer, or ask whoever looks "
    "after it to add your user to the video group. Then press Try again";
inline constexpr std::string_view kPictureFormat =
    "The device doesn't offer the requested picture format; trying another one";
inline constexpr std::string_view kFrameRate =
    "The device doesn't offer this frame rate; trying another one";
inline constexpr std::string_view kCouldNotStart = "Could not start FFmpeg";
}  // namespace capture_text

// The message for one line of a capture FFmpeg's error output, or none when it is noise.
// Only whether `key` is a video key ("v:") or a screen key matters.
std::optional<CaptureMessage> capture_error_message(
    std::string_view line, std::string_view key, MessagePlatform platform = MessagePlatform::Linux);
// The same, as text only.
std::optional<std::string> friendly_capture_error(
    std::string_view line, std::string_view key, MessagePlatform platform = MessagePlatform::Linux);

// Thread body: reads `fd` line by line to its end (invalid UTF-8 is replaced, never fatal),
// stores each line's message under `key`, then closes `fd`.
void watch_capture_errors(int fd, std::shared_ptr<SourceMessages> messages, std::string key,
                          MessagePlatform platform = MessagePlatform::Linux);

}  // namespace vesperine
