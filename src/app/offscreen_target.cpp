/*
 * Drawing goes to a renderbuffer-backed framebuffer that is remade only when the size changes, and
 * a blit carries its pixels to the window. A frame binds first, draws, then copies.
 */
#include "app/offscreen_target.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace vesperine {

OffscreenTarget::Bound OffscreenTarget::bind(int width, int height) {
  if (framebuffer_ != 0 && width == width_ && height == height_) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return Bound::Kept;
  }
  // Runs before the size check, so a request of zero size also drops the old pixels, and the next
  // usable size answers New.
  release();
  if (width <= 0 || height <= 0) return Bound::Failed;
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    release();
    return Bound::Failed;
  }
  // Set only once the framebuffer is complete, so Kept cannot follow a failed attempt.
  width_ = width;
  height_ = height;
  return Bound::New;
}

void OffscreenTarget::copy_to_window() { copy_to_window(0, 0, width_, height_); }

void OffscreenTarget::copy_to_window(int x, int y, int width, int height) {
  glDisable(GL_SCISSOR_TEST);  // a blit is clipped by the scissor box
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A blit takes corners, not sizes: x 10 and width 30 span 10 to 40, the same in both buffers, so
  // nothing is scaled.
  glBlitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void OffscreenTarget::release() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (color_ != 0) glDeleteRenderbuffers(1, &color_);
  framebuffer_ = color_ = 0;
  width_ = height_ = 0;
}

}  // namespace vesperine
