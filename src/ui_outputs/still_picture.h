// Still pictures of an output: the last published frame written as a PNG file into the
// recording folder. The encoding and writing run on a short-lived worker, never on the UI
// thread (a 1080p encode takes long enough to freeze the in-church window).
//
// Threads: save_still_picture and collect_still_pictures on the UI thread; the worker
// picture_save_thread ("picture-save") owns the frame handle and the texts it was given and
// reports once through its channel. It takes no lock of the engine or the App.
#pragma once

#include <cstdint>
#include <string>

#include "engine/frame_pool.h"
#include "util/result.h"

namespace vesperine {

struct App;

// "Screen snapshot 2024-05-12 10-31-07.png" (output 0) or "Stream snapshot ….png" (output 1).
std::string still_picture_name(int output, const std::string& date_time);

// Creates the folder (with its parents), checks that the frame holds width × height × 4 bytes
// and writes it as an 8-bit RGBA PNG at `path`, replacing a file of that name. A missing frame
// (nothing published yet) is written as transparent black of the given size.
Status write_still_picture(const std::string& folder, const std::string& path, const SharedFrame& frame,
                           uint32_t width, uint32_t height);

// Takes output `output`'s last published frame and writes it on a worker; the outcome reaches
// the operator as a toast once collect_still_pictures sees it.
void save_still_picture(App& app, int output);
// Turns finished saves into "Saved {path}" or "Couldn't save the picture" (once per frame).
void collect_still_pictures(App& app);

}  // namespace vesperine
