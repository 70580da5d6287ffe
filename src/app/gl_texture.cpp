/*
 * Puts RGBA pictures into GL textures and notes, for each texture id, which version it holds and
 * which part last changed. An upload creates the texture if needed, sends the pixels and updates
 * that note. The frame comparison reads it through the static lookup, knowing only the ImGui id;
 * destruction drops note and texture together.
 */
#include "app/gl_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <unordered_map>

namespace vesperine {

namespace {

// Texture id -> what its picture is. UI thread only, like the textures themselves.
std::unordered_map<unsigned int, TextureState>& versions() {
  static std::unordered_map<unsigned int, TextureState> map;
  return map;
}
// Incremented before use, so the first upload gets 1 and 0 stays free to mean no version.
uint64_t next_version = 0;

}  // namespace

TextureState GlTexture::state(ImTextureID id) {
  const auto& map = versions();
  const auto it = map.find(static_cast<unsigned int>(reinterpret_cast<intptr_t>(id)));
  // A lookup by find adds no entry for ids made elsewhere.
  return it == map.end() ? TextureState{} : it->second;
}

GlTexture::~GlTexture() {
  if (id_ == 0) return;
  // GL may hand the id out again, and a stale entry would then describe the wrong picture.
  versions().erase(id_);
  glDeleteTextures(1, &id_);
}

void GlTexture::upload(const uint8_t* rgba, int width, int height, const Part* changed) {
  if (!rgba || width <= 0 || height <= 0) return;
  if (id_ == 0) {
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glBindTexture(GL_TEXTURE_2D, id_);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  TextureState& state = versions()[id_];
  state.previous = state.version;
  state.version = ++next_version;
  state.changed = ImVec4(0, 0, 1, 1);
  if (width != width_ || height != height_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    width_ = width;
    height_ = height;
    state.previous = 0;  // nothing of the old picture is left
  } else if (changed && changed->x >= 0 && changed->y >= 0 && changed->width > 0 && changed->height > 0 &&
             changed->x + changed->width <= width && changed->y + changed->height <= height) {
    // `rgba` is the whole picture, so the skips find the part: x 10, y 20 at width 100 starts at
    // pixel 2010.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, changed->x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, changed->y);
    glTexSubImage2D(GL_TEXTURE_2D, 0, changed->x, changed->y, changed->width, changed->height, GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    // Linear filtering carries a texel into its neighbours' samples.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // One texel wider on each side, as fractions: x 10, width 20 of 100 gives 0.09 to 0.31.
    state.changed = ImVec4(static_cast<float>(changed->x - 1) / w, static_cast<float>(changed->y - 1) / h,
                           static_cast<float>(changed->x + changed->width + 1) / w,
                           static_cast<float>(changed->y + changed->height + 1) / h);
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
  // The output windows draw it from other contexts: make the upload visible to them.
  glFlush();
}

}  // namespace vesperine
