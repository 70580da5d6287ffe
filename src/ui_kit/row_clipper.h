// Long lists that lay out only the rows in view. The rows above and below the visible part of
// the window are stood in for by empty space of their height, so the scroll bar and the rows
// in view stay where they would be with every row laid out. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace vesperine::kit {

// The heights of one list's rows by shape: rows of one shape are equally high (a song row with
// or without its author line, say). A shape's height is measured the first time a row of it is
// laid out and kept while the list keeps its width.
class RowHeights {
 public:
  std::optional<float> of(size_t shape) const;
  void note(size_t shape, float height);
  // Forgets every height when `width` differs from the last one: rows wrap differently.
  void follow_width(float width);
  void clear() { heights_.clear(); }

 private:
  std::unordered_map<size_t, float> heights_;
  float width_ = -1.0f;
};

// Rows 0 to count - 1 at the cursor: draw_row(i) for each row that reaches into the window's
// visible part or whose shape has no known height yet. Returns how many rows were laid out.
size_t clipped_rows(size_t count, RowHeights& heights, const std::function<size_t(size_t)>& shape_of,
                    const std::function<void(size_t)>& draw_row);

// Rows laid out by clipped_rows since the program started: what a measurement of one frame
// compares against the length of the lists.
uint64_t rows_laid_out();

}  // namespace vesperine::kit
