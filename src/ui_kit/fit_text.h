// Text made to fit a width without cutting a word in half: a label is shortened after its last
// whole word that still fits, with "…" after it; a block of text is wrapped into whole lines and
// ends in "…" when it has more lines than the room holds. Pure functions: the caller measures
// with the font the text is drawn in.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperine::ui {

// The width a piece of text takes in the font it will be drawn with.
using TextWidth = std::function<float(std::string_view)>;

// `text` when it fits in `max_width`; otherwise its longest run of whole words that fits
// together with "…" after it, or, when not even the first word fits, its longest start of
// whole characters that does. Empty when not even "…" fits.
std::string shorten_to_width(std::string_view text, float max_width, const TextWidth& width);

// `text` as drawn lines of at most `max_width`, broken at spaces and at its own line breaks (a
// word wider than a line is broken between characters), at most `max_lines` of them. When text
// is left over, the last line is shortened to make room for "…" after it.
std::vector<std::string> wrap_to_lines(std::string_view text, float max_width, size_t max_lines,
                                       const TextWidth& width);

}  // namespace vesperine::ui
