// Source keys: the one text that names a moving-picture source.
//   video   "v:{loop}{sound}:{path}"   (loop and sound written as the decimal byte, 0 or 1)
//   device  "c:{device id}"            camera "{index}|{name}", screen "screen:@{n}|Screen {n+1}",
//                                      window "window:@{n},{x},{y},{w},{h},{sw},{sh}|{label}"
//   sound   "media:{video key}"        the mixer channel of a video's sound
// Keys are compared byte for byte. A window is captured as a crop of its whole screen.
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesperine {

std::string video_source_key(std::string_view path, uint8_t loop, uint8_t sound);

// True for "c:screen:..." and "c:window:..." keys (at least 9 bytes).
bool is_screen_key(std::string_view key);

struct WindowCrop {
  std::string screen_key;  // "c:screen:@{n}|Screen {n+1}"
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float screen_width = 0;
  float screen_height = 0;
};

// The screen and rectangle of a "c:window:@..." key with six numbers; none for any other key.
std::optional<WindowCrop> normalize_source_key(std::string_view key);

// The key under which the manager runs the capture: a window's screen key, else the key itself.
std::string normalized_key(std::string_view key);

struct VideoKeyParts {
  bool loop = false;
  bool sound = false;
  std::string path;
};

// Reads a "v:" key back: loop is byte 2, sound byte 3, the path from byte 5 on.
VideoKeyParts parse_video_key(std::string_view key);

// "media:{key}": the mixer channel that plays a video's sound.
std::string sound_channel_key(std::string_view video_key);

}  // namespace vesperine
