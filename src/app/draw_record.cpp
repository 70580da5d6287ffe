#include "app/draw_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vesperine {

namespace {

// Damage beyond this share of the window is drawn whole: the saving would be small.
constexpr float kWholeShare = 0.6f;
// Anti-aliased edges and rounding reach a little beyond their vertices.
constexpr float kMargin = 2.0f;

struct Box {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  void add(ImVec2 p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  void add(const Box& b) {
    if (b.empty()) return;
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
  Box clipped(const ImVec4& clip) const {
    return Box{std::max(x0, clip.x), std::max(y0, clip.y), std::min(x1, clip.z), std::min(y1, clip.w)};
  }
  float area() const { return empty() ? 0.0f : (x1 - x0) * (y1 - y0); }
  // Whether the two overlap or lie within `gap` of each other.
  bool near(const Box& b, float gap) const {
    return b.x0 <= x1 + gap && x0 <= b.x1 + gap && b.y0 <= y1 + gap && y0 <= b.y1 + gap;
  }
};

Box joined(Box a, const Box& b) {
  a.add(b);
  return a;
}

// The changed boxes of a frame, kept as at most Damage::kMaxRects apart: a box joins one it
// touches, and when there would be too many, the two whose joining adds least are joined.
class DamageBoxes {
 public:
  void add(const Box& box) {
    if (box.empty()) return;
    for (Box& part : parts_) {
      if (!part.near(box, kTouch)) continue;
      part.add(box);
      settle();
      return;
    }
    parts_.push_back(box);
    if (parts_.size() > Damage::kMaxRects) join_cheapest();
  }
  bool empty() const { return parts_.empty(); }
  const std::vector<Box>& parts() const { return parts_; }

 private:
  // Boxes this close are one redraw: the margins drawn around each would overlap anyway.
  static constexpr float kTouch = 2.0f * kMargin;

  // Joins parts that a grown part now touches, until none touch.
  void settle() {
    for (bool joined_any = true; joined_any;) {
      joined_any = false;
      for (size_t i = 0; i < parts_.size() && !joined_any; ++i) {
        for (size_t j = i + 1; j < parts_.size(); ++j) {
          if (!parts_[i].near(parts_[j], kTouch)) continue;
          parts_[i].add(parts_[j]);
          parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(j));
          joined_any = true;
          break;
        }
      }
    }
  }

  void join_cheapest() {
    size_t best_i = 0, best_j = 1;
    float best = 1e30f;
    for (size_t i = 0; i < parts_.size(); ++i) {
      for (size_t j = i + 1; j < parts_.size(); ++j) {
        const float added = joined(parts_[i], parts_[j]).area() - parts_[i].area() - parts_[j].area();
        if (added < best) {
          best = added;
          best_i = i;
          best_j = j;
        }
      }
    }
    parts_[best_i].add(parts_[best_j]);
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(best_j));
    settle();
  }

  std::vector<Box> parts_;
};


bool same_vertex(const ImDrawVert& a, const ImDrawVert& b) { return std::memcmp(&a, &b, sizeof(ImDrawVert)) == 0; }

// Everything a command draws: its triangles' box within its clip rectangle.
template <class Vertices, class Indices>
Box command_box(const Vertices& vtx, const Indices& idx, size_t vtx_count, unsigned vtx_offset, unsigned idx_offset,
                unsigned count, const ImVec4& clip) {
  Box box;
  for (unsigned i = 0; i < count; ++i) {
    const size_t v = static_cast<size_t>(idx[idx_offset + i]) + vtx_offset;
    if (v < vtx_count) box.add(vtx[v].pos);
  }
  return box.clipped(clip);
}

// A one-quad image command (what AddImage makes), in the same place as before, whose texture
// changed only in `uv`: the part of the screen that shows that part. Null for any other command:
// its whole box then counts.
template <class Vertices, class Indices>
std::optional<Box> image_part_box(const Vertices& vtx, const Vertices& old_vtx, const Indices& idx, unsigned vtx_offset,
                                  unsigned idx_offset, unsigned count, const ImVec4& clip, const ImVec4& uv) {
  if (count != 6) return std::nullopt;
  Box screen, coords;
  for (unsigned i = 0; i < count; ++i) {
    const size_t v = static_cast<size_t>(idx[idx_offset + i]) + vtx_offset;
    if (v >= vtx.size() || v >= old_vtx.size() || !same_vertex(vtx[v], old_vtx[v])) return std::nullopt;
    screen.add(vtx[v].pos);
    coords.add(vtx[v].uv);
  }
  if (screen.empty() || coords.empty()) return std::nullopt;
  // Positions follow texture coordinates linearly across the quad.
  const auto x_at = [&](float u) { return screen.x0 + (u - coords.x0) / (coords.x1 - coords.x0) * (screen.x1 - screen.x0); };
  const auto y_at = [&](float v) { return screen.y0 + (v - coords.y0) / (coords.y1 - coords.y0) * (screen.y1 - screen.y0); };
  Box part{std::max(screen.x0, x_at(uv.x)), std::max(screen.y0, y_at(uv.y)), std::min(screen.x1, x_at(uv.z)),
           std::min(screen.y1, y_at(uv.w))};
  if (part.empty()) return Box{};
  return part.clipped(clip);
}

}  // namespace

Damage DrawRecord::compare(const ImDrawData& data, int framebuffer_width, int framebuffer_height,
                           const TextureVersion& version) {
  const bool frame_same = valid_ && framebuffer_width == width_ && framebuffer_height == height_ &&
                          data.DisplayPos.x == display_pos_.x && data.DisplayPos.y == display_pos_.y &&
                          data.DisplaySize.x == display_size_.x && data.DisplaySize.y == display_size_.y &&
                          data.FramebufferScale.x == scale_.x && data.FramebufferScale.y == scale_.y &&
                          static_cast<size_t>(data.CmdListsCount) == lists_.size();
  bool whole = !frame_same;
  DamageBoxes damage;
  std::vector<List> lists(static_cast<size_t>(std::max(data.CmdListsCount, 0)));
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& src = *data.CmdLists[n];
    List& list = lists[static_cast<size_t>(n)];
    list.vertices.assign(src.VtxBuffer.begin(), src.VtxBuffer.end());
    list.indices.assign(src.IdxBuffer.begin(), src.IdxBuffer.end());
    list.commands.reserve(static_cast<size_t>(src.CmdBuffer.Size));
    for (const ImDrawCmd& cmd : src.CmdBuffer) {
      list.commands.push_back(Command{cmd.ClipRect, cmd.TextureId, version ? version(cmd.TextureId) : TextureState{},
                                      cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount, cmd.UserCallback,
                                      cmd.UserCallbackData});
    }
    if (whole) continue;
    const List& old = lists_[static_cast<size_t>(n)];
    const bool same_shape =
        old.vertices.size() == list.vertices.size() && old.indices == list.indices &&
        old.commands.size() == list.commands.size() &&
        std::equal(old.commands.begin(), old.commands.end(), list.commands.begin(), [](const Command& a, const Command& b) {
          return std::memcmp(&a.clip, &b.clip, sizeof(ImVec4)) == 0 && a.texture == b.texture &&
                 a.vtx_offset == b.vtx_offset && a.idx_offset == b.idx_offset && a.elem_count == b.elem_count &&
                 a.callback == b.callback && a.callback_data == b.callback_data;
        });
    if (!same_shape) {
      // Another layout of this list: everything it drew before and draws now.
      for (const List* l : {&old, static_cast<const List*>(&list)}) {
        for (const Command& c : l->commands) {
          damage.add(command_box(l->vertices, l->indices, l->vertices.size(), c.vtx_offset, c.idx_offset, c.elem_count,
                                 c.clip));
        }
      }
      continue;
    }
    // Same triangles and commands: the triangles whose corners moved or changed colour, and
    // every command whose picture was uploaded again (only the changed part of a picture
    // uploaded once since, in part).
    const bool same_vertices =
        list.vertices.empty() ||
        std::memcmp(list.vertices.data(), old.vertices.data(), list.vertices.size() * sizeof(ImDrawVert)) == 0;
    for (size_t c = 0; c < list.commands.size(); ++c) {
      const Command& cmd = list.commands[c];
      const TextureState& now_shown = cmd.texture_state;
      const uint64_t old_version = old.commands[c].texture_state.version;
      if (now_shown.version != old_version) {
        std::optional<Box> part;
        if (now_shown.previous == old_version) {
          part = image_part_box(list.vertices, old.vertices, list.indices, cmd.vtx_offset, cmd.idx_offset,
                                cmd.elem_count, cmd.clip, now_shown.changed);
        }
        damage.add(part ? *part
                        : command_box(list.vertices, list.indices, list.vertices.size(), cmd.vtx_offset,
                                      cmd.idx_offset, cmd.elem_count, cmd.clip));
        // A picture that also moved: the triangles below add the place it left.
        if (part || same_vertices) continue;
      }
      if (same_vertices) continue;
      for (unsigned i = 0; i + 2 < cmd.elem_count; i += 3) {
        size_t v[3];
        bool changed = false;
        for (int k = 0; k < 3; ++k) {
          v[k] = static_cast<size_t>(list.indices[cmd.idx_offset + i + k]) + cmd.vtx_offset;
          if (v[k] >= list.vertices.size()) {
            v[k] = 0;
            continue;
          }
          changed = changed || !same_vertex(list.vertices[v[k]], old.vertices[v[k]]);
        }
        if (!changed) continue;
        Box triangle;
        for (int k = 0; k < 3; ++k) {
          triangle.add(list.vertices[v[k]].pos);
          triangle.add(old.vertices[v[k]].pos);
        }
        damage.add(triangle.clipped(cmd.clip));
      }
    }
  }
  lists_.swap(lists);
  valid_ = true;
  width_ = framebuffer_width;
  height_ = framebuffer_height;
  display_pos_ = data.DisplayPos;
  display_size_ = data.DisplaySize;
  scale_ = data.FramebufferScale;

  if (whole) return Damage{};
  if (damage.empty()) return Damage{Damage::Kind::None, {}};
  Damage part{Damage::Kind::Part, {}};
  float area = 0.0f;
  for (const Box& box : damage.parts()) {
    const ImVec4 rect(std::max(data.DisplayPos.x, std::floor(box.x0 - kMargin)),
                      std::max(data.DisplayPos.y, std::floor(box.y0 - kMargin)),
                      std::min(data.DisplayPos.x + data.DisplaySize.x, std::ceil(box.x1 + kMargin)),
                      std::min(data.DisplayPos.y + data.DisplaySize.y, std::ceil(box.y1 + kMargin)));
    if (rect.z <= rect.x || rect.w <= rect.y) continue;
    area += (rect.z - rect.x) * (rect.w - rect.y);
    part.rects.push_back(rect);
  }
  if (part.rects.empty()) return Damage{Damage::Kind::None, {}};
  if (area >= kWholeShare * data.DisplaySize.x * data.DisplaySize.y) return Damage{};
  return part;
}

std::vector<ImVec4> command_clips(const ImDrawData& data) {
  std::vector<ImVec4> clips;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) clips.push_back(cmd.ClipRect);
  }
  return clips;
}

void clip_draw_data(ImDrawData& data, const std::vector<ImVec4>& clips, const ImVec4& rect) {
  size_t k = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    for (ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
      const ImVec4& own = k < clips.size() ? clips[k] : cmd.ClipRect;
      ++k;
      cmd.ClipRect = ImVec4(std::max(own.x, rect.x), std::max(own.y, rect.y), std::min(own.z, rect.z),
                            std::min(own.w, rect.w));
    }
  }
}

}  // namespace vesperine
