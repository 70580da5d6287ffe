// One output picture as a tile or window of the operator's screen shows it: the published
// frame shrunk to the size it is drawn at (the canvas's own box filter), remade only when a new
// frame was published or the drawn size changed, and handed on for upload only when its pixels
// differ from what is shown already. A 1280 × 720 frame drawn 360 pixels wide is an eighth of
// the pixels to upload, and an idle re-render of the same picture uploads nothing.
// Threads: the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "canvas/frame_buffer.h"

namespace vesperine {

class ShownPicture {
 public:
  using Upload = std::function<void(const uint8_t* rgba, int width, int height)>;

  // `frame` holds frame_width × frame_height RGBA pixels published with `serial`; `shown_width`
  // is the width it is drawn at in pixels (at most the frame's own; the height keeps the
  // frame's proportions). Calls `upload` when the picture to show changed; true when it did.
  bool update(uint64_t serial, std::span<const uint8_t> frame, uint32_t frame_width, uint32_t frame_height,
              int shown_width, const Upload& upload);
  // Forgets what was shown: the next update uploads whatever it makes.
  void reset();

 private:
  bool have_ = false;
  uint64_t serial_ = 0;
  int width_ = 0;
  int height_ = 0;
  FrameBuffer scaled_;         // the frame shrunk to the shown size
  std::vector<uint8_t> shown_;  // the pixels uploaded last
};

}  // namespace vesperine
