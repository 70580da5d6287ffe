#include "app/gl_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <unordered_map>

namespace vesperine {

namespace {

// Texture id -> the version of its picture. UI thread only, like the textures themselves.
std::unordered_map<unsigned int, uint64_t>& versions() {
  static std::unordered_map<unsigned int, uint64_t> map;
  return map;
}
uint64_t next_version = 0;

}  // namespace

uint64_t GlTexture::version(ImTextureID id) {
  const auto& map = versions();
  const auto it = map.find(static_cast<unsigned int>(reinterpret_cast<intptr_t>(id)));
  return it == map.end() ? 0 : it->second;
}

GlTexture::~GlTexture() {
  if (id_ == 0) return;
  versions().erase(id_);
  glDeleteTextures(1, &id_);
}

void GlTexture::upload(const uint8_t* rgba, int width, int height) {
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
  if (width != width_ || height != height_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    width_ = width;
    height_ = height;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
  versions()[id_] = ++next_version;
  // The output windows draw it from other contexts: make the upload visible to them.
  glFlush();
}

}  // namespace vesperine
