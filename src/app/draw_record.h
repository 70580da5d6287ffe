// What one window drew last: its draw lists, the size it drew at and the versions of the
// pictures it showed. A new frame is compared with it: a frame that would draw exactly the same
// is not drawn again, and a frame that differs in a small part (a meter, a clock, a monitor's
// picture) is drawn only there. With a software OpenGL driver a full redraw of the operator
// window costs tens of milliseconds of processor time; building the frame costs about one.
// Threads: the UI thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace vesperine {

// The part of a window (in ImGui's display coordinates) that a new frame changes: for Part, a
// few rectangles (x0, y0, x1, y1) apart from each other, so that a clock at the top and a
// monitor at the bottom changing together are two small redraws, not one of all between them.
struct Damage {
  enum class Kind { None, Part, Whole };
  static constexpr size_t kMaxRects = 4;
  Kind kind = Kind::Whole;
  std::vector<ImVec4> rects;
  bool none() const { return kind == Kind::None; }
  bool whole() const { return kind == Kind::Whole; }
};

// The picture behind a texture id: its version (0 for textures that never change) and what its
// latest upload replaced: the version it followed and the part it wrote, in texture
// coordinates (0..1, a texel wider each way for linear filtering).
struct TextureState {
  uint64_t version = 0;
  uint64_t previous = 0;
  ImVec4 changed{0, 0, 1, 1};
};

class DrawRecord {
 public:
  using TextureVersion = std::function<TextureState(ImTextureID)>;

  // What `data`, drawn into a framebuffer of the given size, changes against the frame last
  // recorded (the whole window when nothing was recorded); the frame becomes the one recorded.
  Damage compare(const ImDrawData& data, int framebuffer_width, int framebuffer_height,
                 const TextureVersion& version);
  // The next frame counts as changing the whole window (the window system lost the window's
  // pixels, or a picture of the window is wanted).
  void forget() { valid_ = false; }

 private:
  struct Command {
    ImVec4 clip;
    ImTextureID texture;
    TextureState texture_state;
    unsigned int vtx_offset, idx_offset, elem_count;
    ImDrawCallback callback;
    void* callback_data;
  };
  struct List {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<Command> commands;
  };

  bool valid_ = false;
  int width_ = 0, height_ = 0;
  ImVec2 display_pos_, display_size_, scale_;
  std::vector<List> lists_;
};

// The clip rectangles of every command of `data`, in order.
std::vector<ImVec4> command_clips(const ImDrawData& data);
// Restricts every command of `data` to the rectangle (display coordinates), so that drawing it
// redraws only that part of the window; `clips` are the commands' own (command_clips), so the
// same data can be restricted to one rectangle after another.
void clip_draw_data(ImDrawData& data, const std::vector<ImVec4>& clips, const ImVec4& rect);

}  // namespace vesperine
