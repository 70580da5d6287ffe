// How a capture device is asked for pictures: the FFmpeg input arguments of each candidate, and
// the device directory that turns a device's name into its current FFmpeg input.
// Threads: CaptureInputs is immutable and shared by every reader thread; a CaptureDeviceLookup
// is called from reader threads at the same time and must lock for itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesperine {

// The candidate tables of one capture system. Rows are tried in order until one delivers a frame.
class CaptureInputs {
 public:
  virtual ~CaptureInputs() = default;
  virtual unsigned camera_candidate_count() const = 0;
  virtual unsigned screen_candidate_count() const = 0;
  // Everything up to and including "-i" {input} for camera row n; `input` is the resolved index.
  virtual std::vector<std::string> camera_input(const std::string& input, unsigned n) const = 0;
  // Everything up to and including "-i" for screen row n; `index` is the resolved screen index
  // (on Linux the geometry "{w}x{h}+{x}+{y}" from the device lookup, or a bare number when
  // the geometry is not known). Empty when that index names no connected screen: nothing is
  // captured then, rather than some other part of the desktop.
  virtual std::vector<std::string> screen_input(const std::string& index, unsigned n,
                                                bool pointer) const = 0;
  // Whether this process may record the screen; asked under the manager's sources lock, so it
  // must be quick (cache the answer).
  virtual bool screen_capture_allowed() const = 0;
  // What the operator sees when it may not.
  virtual std::string screen_blocked_message() const = 0;
};

// Linux: cameras through v4l2, screens through x11grab on $DISPLAY (read once).
std::shared_ptr<const CaptureInputs> linux_capture_inputs();
// The same tables for a given X display.
std::shared_ptr<const CaptureInputs> make_linux_capture_inputs(std::string display);
// macOS avfoundation tables, kept as data (argument lists are tested; nothing runs them here).
std::shared_ptr<const CaptureInputs> avfoundation_capture_inputs();

// The device directory of the capture listing: names to current FFmpeg indexes.
class CaptureDeviceLookup {
 public:
  virtual ~CaptureDeviceLookup() = default;
  // Re-lists the devices when the last listing is 3 s old or older (may block on a listing).
  virtual void refresh_device_cache(const std::string& ffmpeg_path) = 0;
  // The cached index of exactly this name, or none. Never lists by itself.
  virtual std::optional<std::string> device_index_for_name(const std::string& name) const = 0;
  // A capture of camera `device_id` opened but sent no picture within the first-frame deadline.
  virtual void note_camera_stalled(const std::string& /*device_id*/) {}
};

// Process-wide "Show mouse pointer" switch of the cameras and screens panel (initially on).
// Read only when screen candidates are built, so it applies to screens started afterwards.
void set_show_mouse_pointer(bool on);
bool show_mouse_pointer();

}  // namespace vesperine
