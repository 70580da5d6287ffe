// An RGBA picture on the GPU for ImGui to show. Created and updated on the UI thread with
// the main window's GL context current; output windows share it through their shared context.
#pragma once

#include <cstdint>

#include <imgui.h>

#include "app/draw_record.h"

namespace vesperine {

class GlTexture {
 public:
  GlTexture() = default;
  ~GlTexture();
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;

  // A part of a picture, in pixels.
  struct Part {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // Replaces the picture; `rgba` holds width*height*4 bytes, rows top to bottom. With `changed`
  // (and the same size as before) only that part is sent, the rest being as it was.
  void upload(const uint8_t* rgba, int width, int height, const Part* changed = nullptr);
  bool valid() const { return id_ != 0; }
  ImTextureID imgui_id() const { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id_)); }
  int width() const { return width_; }
  int height() const { return height_; }

  // The version changes at every upload into the texture behind `id` (ids are reused after a
  // texture goes, so versions are never reused); 0 for textures made elsewhere (the font atlas).
  static TextureState state(ImTextureID id);

 private:
  unsigned int id_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace vesperine
