/*
 * Hands a picture from the UI thread to a detached worker and gets the outcome back through a
 * one-slot channel. save_still_picture chooses the frame, size and path, starts the worker and
 * keeps the receiver in app.picture_saves. The worker runs write_still_picture and sends its
 * Status. collect_still_pictures has to be called repeatedly afterwards, since it polls those
 * receivers without waiting and removes each one that has finished.
 */
#include "ui_outputs/still_picture.h"

#include <fmt/format.h>
#include <stb_image_write.h>

#include <filesystem>
#include <limits>
#include <thread>

#include "app/actions.h"
#include "app/app.h"
#include "util/atomic_file.h"
#include "util/local_time.h"
#include "util/thread_name.h"
#include "util/time.h"

namespace vesperine {

namespace {

// Called by stb_image_write with encoded bytes; `context` is the string write_still_picture passed
// in, so the PNG gathers in memory before anything is written to disk.
void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Everything the worker needs, held by the job itself so that nothing is read from App after the
// start. An empty frame asks for a blank picture of the given size.
struct PictureJob {
  std::string folder;
  std::string path;
  SharedFrame frame;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Sends exactly one result, which the channel's single slot has room for.
void picture_save_thread(PictureJob job, Sender<Status> done) {
  set_thread_name("picture-save");
  (void)done.send(write_still_picture(job.folder, job.path, job.frame, job.width, job.height));
}

}  // namespace

std::string still_picture_name(int output, const std::string& date_time) {
  return fmt::format("{} snapshot {}.png", output == 0 ? "Screen" : "Stream", date_time);
}

Status write_still_picture(const std::string& folder, const std::string& path, const SharedFrame& frame,
                           uint32_t width, uint32_t height) {
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write
  std::filesystem::create_directories(folder, ignored);
  // Widened to 64 bits before multiplying; 1920 × 1080 gives 8294400. The value is used only after
  // the size check below has passed.
  const uint64_t bytes = static_cast<uint64_t>(width) * height * 4;
  // The width limit is a quarter of the int range because the stride, width × 4, must fit in an
  // int for the encoder.
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(std::numeric_limits<int>::max() / 4) ||
      height > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    return Error{"The picture has no usable size."};
  }
  // Declared out here because `pixels` may point at it until the encoding is done.
  FrameBytes blank;
  const FrameBytes* pixels = frame.get();
  if (!pixels) {
    blank.assign(bytes, 0);
    pixels = &blank;
  }
  if (pixels->size() < bytes) return Error{"The picture is smaller than its size says."};
  std::string png;
  const int stride = static_cast<int>(width) * 4;
  if (!stbi_write_png_to_func(append_bytes, &png, static_cast<int>(width), static_cast<int>(height), 4,
                              pixels->data(), stride)) {
    return Error{"The picture could not be encoded."};
  }
  AtomicWriteOptions options;
  options.mode = 0644;
  return write_file_atomically(path, png, options);
}

void save_still_picture(App& app, int output) {
  const OutputFrames frames = app.engine->frames();
  PictureJob job;
  job.frame = output == 0 ? frames.screen : frames.stream;
  job.width = frames.width;
  job.height = frames.height;
  // A frame without a usable size is dropped as well, so its pixels are never paired with the
  // canvas size.
  if (!job.frame || job.width == 0 || job.height == 0) {
    // Nothing published yet: a transparent picture of the frame size.
    const auto canvas = app.engine->snapshot().canvas;
    job.frame.reset();
    job.width = canvas[0];
    job.height = canvas[1];
  }
  job.folder = app.settings.record_dir;
  // The time is written with hyphens because some file systems refuse colons in names.
  job.path = (std::filesystem::path(app.settings.record_dir) /
              still_picture_name(output, format_local_time_now("%Y-%m-%d %H-%M-%S")))
                 .string();
  auto [sender, receiver] = bounded_channel<Status>(1);
  // Copied before the job is moved into the thread, because the toast needs the path later.
  const std::string path = job.path;
  try {
    std::thread(picture_save_thread, std::move(job), std::move(sender)).detach();
  } catch (const std::system_error&) {
    push_toast(app, "Couldn't save the picture", true);
    return;
  }
  app.picture_saves.emplace_back(path, std::move(receiver));
}

void collect_still_pictures(App& app) {
  for (auto it = app.picture_saves.begin(); it != app.picture_saves.end();) {
    RecvStatus status = RecvStatus::Empty;
    std::optional<Status> result = it->second.try_recv(&status);
    // Only an empty channel means the worker is still busy. One that closed without a result falls
    // through and is reported as a failure.
    if (!result && status == RecvStatus::Empty) {
      ++it;
      continue;
    }
    if (result && result->ok()) {
      push_toast(app, fmt::format("Saved {}", it->first), false);
    } else {
      push_toast(app, "Couldn't save the picture", true);
    }
    // erase returns the next entry, so the iterator is advanced by hand only for saves still
    // running.
    it = app.picture_saves.erase(it);
  }
  // Look again soon, so the message comes even when nothing else asks for a frame.
  if (!app.picture_saves.empty() && app.host) app.host->repaint()->request_after(0.1, now_s());
}

}  // namespace vesperine
