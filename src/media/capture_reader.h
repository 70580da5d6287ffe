// The reader thread of one source: runs FFmpeg so that it writes raw RGBA frames of a fixed size,
// and puts each frame into the source's newest-frame slot. A capture device is opened through a
// list of candidates (ways of asking it for pictures), tried in order until one delivers.
// Threads: run_capture_source is the body of one "media-read" thread per started source. It
// takes the frame slot, the process slot and the message map one at a time, never the manager's
// own locks. The manager may set `stop` and take the process out of its slot at any moment.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/capture_frame.h"
#include "media/capture_inputs.h"
#include "media/capture_messages.h"
#include "util/subprocess.h"

namespace vesperine {

// The newest frame of a source: empty until the first frame, then the latest one.
class FrameSlot {
 public:
  CaptureFramePtr get() const {
    std::lock_guard lock(mutex_);
    return frame_;
  }
  void put(CaptureFramePtr frame) {
    std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
  }

 private:
  mutable std::mutex mutex_;
  CaptureFramePtr frame_;  // guarded by mutex_
};

// The FFmpeg process a reader is reading now, so that the manager can take it and kill it.
class ProcessSlot {
 public:
  void put(std::unique_ptr<Subprocess> process) {
    std::unique_ptr<Subprocess> old;
    {
      std::lock_guard lock(mutex_);
      old = std::exchange(process_, std::move(process));
    }
  }
  std::unique_ptr<Subprocess> take() {
    std::lock_guard lock(mutex_);
    return std::move(process_);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<Subprocess> process_;  // guarded by mutex_
};

struct CaptureCandidate {
  std::vector<std::string> args;            // FFmpeg input arguments ending with "-i" and the input
  std::optional<std::string> extra_filter;  // a crop put in front of the base filter
};

struct CaptureJob {
  std::string ffmpeg_path;
  std::string key;                           // normalised source key; messages are stored under it
  std::vector<CaptureCandidate> candidates;  // a video's one candidate; empty for a device
  std::optional<std::string> device;         // the device id (key without "c:") for a device
  std::optional<std::string> input_file;     // a video's file, checked before FFmpeg opens it
  std::string base_filter;
  bool nobuffer = false;
  uint32_t width = 0;
  uint32_t height = 0;
  double first_frame_deadline_s = 8.0;
  std::shared_ptr<const CaptureInputs> inputs;
  std::shared_ptr<CaptureDeviceLookup> lookup;  // may be null: ids are used as they are
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<SourceMessages> messages;
  std::shared_ptr<ProcessSlot> process;
  std::shared_ptr<FrameSlot> frame;
};

// Ends by itself. Messages: the first frame of a candidate clears the key's message; after that,
// a message (decoder complaints while a video plays) is cleared once a later frame than the one
// it came with arrives, while the message of a stream that ends stays. A video cut short (a lasting
// message) ends at the next frame, keeping it as its last. A video file that is there
// but is no plain file (a FIFO, a device, a folder) is refused at once, as FFmpeg would wait on it
// for ever.
void run_capture_source(CaptureJob job);

// The whole FFmpeg command line of one candidate.
std::vector<std::string> capture_command(const CaptureJob& job, const CaptureCandidate& candidate);

// Candidate n of a device id ("{index}|{name}", "screen:...", or the older "window:..." form).
CaptureCandidate capture_input_args(std::string_view device, unsigned n,
                                    const CaptureInputs& inputs, const CaptureDeviceLookup* lookup,
                                    bool pointer);

// The index put in a screen's input: "@{n}" looks up "Capture screen {n}"; a label
// "Screen {N}" looks up "Capture screen {N-1}"; otherwise the given index text as it is.
std::string screen_device_index(std::string_view spec, std::string_view label,
                                const CaptureDeviceLookup* lookup);

// "scale=W:H:force_original_aspect_ratio=decrease,pad=W:H:(ow-iw)/2:(oh-ih)/2,format=rgba"
std::string capture_base_filter(uint32_t width, uint32_t height);

// A file path as FFmpeg's input: absolute and behind "file:", so a name that starts with "-" or
// holds ":" can be neither an option nor another protocol.
std::string ffmpeg_file_input(std::string_view path);

}  // namespace vesperine
