// One output picture as a tile or window of the operator's screen shows it: the published
// frame shrunk to the size it is drawn at (the canvas's own box filter), remade only when a new
// frame was published or the drawn size changed, and handed on for upload only when its pixels
// differ from what is shown already, and then only the part that differs. A 1280 × 720 frame
// drawn 360 pixels wide is an eighth of the pixels to upload, an idle re-render of the same
// picture uploads nothing, and a small thing moving (the stream's pulsing live badge) is
// shrunk, sent and redrawn only in its own few rows.
// Threads: the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/gl_texture.h"
#include "canvas/frame_buffer.h"
#include "engine/frame_pool.h"

namespace vesperine {

class ShownPicture {
 public:
  // `changed` is the part that differs from the picture sent before; the whole picture when
  // its size changed or nothing was sent yet.
  using Upload = std::function<void(const uint8_t* rgba, int width, int height, const GlTexture::Part& changed)>;

  // `frame` holds frame_width × frame_height RGBA pixels published with `serial`; `shown_width`
  // is the width it is drawn at in pixels (at most the frame's own; the height keeps the
  // frame's proportions). Calls `upload` when the picture to show changed; true when it did.
  // `known` is what its renderer knows the frame to hold: only rows a frame of the same plate
  // drew over are compared. The frame is kept until the next one, to find the rows that next
  // one changed.
  bool update(uint64_t serial, const SharedFrame& frame, const PlateRows& known, uint32_t frame_width,
              uint32_t frame_height, int shown_width, const Upload& upload);
  // Forgets what was shown: the next update uploads whatever it makes.
  void reset();

 private:
  bool have_ = false;
  uint64_t serial_ = 0;
  int width_ = 0;
  int height_ = 0;
  SharedFrame source_;            // the frame the shown picture was made from
  PlateRows source_known_;
  uint32_t source_width_ = 0;
  FrameBuffer scaled_;            // the frame shrunk to the shown size
  std::vector<uint8_t> before_;  // the shrunk rows as they were before a partial remake
};

}  // namespace vesperine
