/*
 * Walks a list once per call and splits it into rows to draw and rows to replace with blank space.
 * Each row's remembered height is tested against the window's clip rectangle, and neighbouring
 * hidden rows add up to one gap, emitted before the next drawn row or after the loop. Drawn rows
 * are measured by how far they move the cursor, so a later row of the same shape can be skipped in
 * the same pass.
 */
#include "ui_kit/row_clipper.h"

#include <imgui.h>

namespace vesperine::kit {
namespace {

uint64_t g_rows_laid_out = 0;  // UI thread only

}  // namespace

std::optional<float> RowHeights::of(size_t shape) const {
  const auto found = heights_.find(shape);
  if (found == heights_.end()) return std::nullopt;
  return found->second;
}

void RowHeights::note(size_t shape, float height) { heights_[shape] = height; }

void RowHeights::follow_width(float width) {
  if (width != width_) heights_.clear();
  width_ = width;
}

size_t clipped_rows(size_t count, RowHeights& heights, const std::function<size_t(size_t)>& shape_of,
                    const std::function<void(size_t)>& draw_row) {
  heights.follow_width(ImGui::GetContentRegionAvail().x);
  const ImDrawList* list = ImGui::GetWindowDrawList();
  const float top = list->GetClipRectMin().y;
  const float bottom = list->GetClipRectMax().y;
  // A row's height includes the spacing after it; the stand-in space gets that spacing too.
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  float y = ImGui::GetCursorScreenPos().y;
  float skipped = 0.0f;
  const auto stand_in = [&] {
    // With a spacing of 4 and three skipped rows of 30, skipped is 90: a dummy of 86 plus ImGui's
    // own 4 moves the cursor by 90.
    if (skipped > 0.0f) ImGui::Dummy(ImVec2(0.0f, skipped - spacing));
    skipped = 0.0f;
  };
  size_t laid_out = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t shape = shape_of(i);
    if (const std::optional<float> known = heights.of(shape); known && (y + *known <= top || y >= bottom)) {
      skipped += *known;
      y += *known;
      continue;
    }
    stand_in();
    const float start = ImGui::GetCursorScreenPos().y;
    draw_row(i);
    y = ImGui::GetCursorScreenPos().y;
    heights.note(shape, y - start);
    ++laid_out;
  }
  stand_in();
  g_rows_laid_out += laid_out;
  return laid_out;
}

uint64_t rows_laid_out() { return g_rows_laid_out; }

}  // namespace vesperine::kit
