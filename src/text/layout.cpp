// Line layout, wrapping and fitting. Pure functions of the fonts: no glyph is rasterised here.
#include <cmath>
#include <limits>

#include "text/renderer_impl.h"
#include "util/text.h"

namespace vesperine {
namespace {

// Lays glyphs along a line: the first at 0, each further one at pen + kerning, the pen moving
// by the advance. measure_text and layout_line share it so their widths agree bit for bit.
struct Pen {
  const FontFace& font;
  float k;
  float pen = 0;
  bool first = true;
  uint16_t prev = 0;

  float place(uint16_t glyph) {
    float x = 0;
    if (!first) x = pen + static_cast<float>(font.kerning(prev, glyph)) * k;
    first = false;
    pen = x + static_cast<float>(font.advance(glyph)) * k;
    prev = glyph;
    return x;
  }
};

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return is_white_space(c);
}

// Calls fn(word) for each run of non-white-space characters of a paragraph.
template <class Fn>
void for_each_word(std::string_view paragraph, Fn&& fn) {
  size_t pos = 0;
  size_t word_start = std::string_view::npos;
  while (pos < paragraph.size()) {
    const size_t at = pos;
    const char32_t c = utf8_next(paragraph, pos);
    if (is_space(c)) {
      if (word_start != std::string_view::npos) fn(paragraph.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) fn(paragraph.substr(word_start));
}

// Places every character of `text` with the pen, appending to `out` when given.
void place_text(const FontFace& font, Pen& pen, std::string_view text, TextLine* out) {
  size_t pos = 0;
  while (pos < text.size()) {
    const uint16_t glyph = font.glyph_index(utf8_next(text, pos));
    const float x = pen.place(glyph);
    if (out) out->glyphs.push_back(PlacedGlyph{glyph, x});
  }
}

}  // namespace

float TextRenderer::ascent(size_t font, float size) const {
  return static_cast<float>(impl_->font(font).ascent()) * impl_->scale(font, size);
}

float TextRenderer::line_height(size_t font, float size) const {
  const FontFace& f = impl_->font(font);
  const float k = impl_->scale(font, size);
  const float height = static_cast<float>(f.ascent() - f.descent() + f.line_gap()) * k;
  // The sans fonts are set a little looser than their own metrics say.
  return impl_->font_index(font) == kFontPlayfair ? height : height * 1.12f;
}

uint16_t TextRenderer::glyph_index(size_t font, char32_t c) const {
  return impl_->font(font).glyph_index(c);
}

float TextRenderer::measure_text(size_t font, std::string_view text, float size) const {
  if (text.empty()) return 0;
  Pen pen{impl_->font(font), impl_->scale(font, size)};
  place_text(pen.font, pen, text, nullptr);
  return pen.pen;
}

TextLine TextRenderer::layout_line(size_t font, std::string_view text, float size) const {
  TextLine line;
  Pen pen{impl_->font(font), impl_->scale(font, size)};
  line.glyphs.reserve(text.size());
  place_text(pen.font, pen, text, &line);
  line.width = line.glyphs.empty() ? 0.0f : pen.pen;
  return line;
}

TextBlock TextRenderer::wrap_text(size_t font, std::string_view text, float size,
                                  float max_width) const {
  const FontFace& face = impl_->font(font);
  const float k = impl_->scale(font, size);
  const uint16_t space_glyph = face.glyph_index(U' ');
  const float space = static_cast<float>(face.advance(space_glyph)) * k;

  TextBlock block;
  block.font = impl_->font_index(font);
  block.size = size;
  block.ascent = ascent(font, size);
  block.line_height = line_height(font, size);

  std::vector<std::string_view> words;
  // A finished line: its words joined by one space, laid out as one text.
  auto finish_line = [&](size_t begin, size_t end) {
    TextLine line;
    Pen pen{face, k};
    for (size_t i = begin; i < end; ++i) {
      if (i > begin) line.glyphs.push_back(PlacedGlyph{space_glyph, pen.place(space_glyph)});
      place_text(face, pen, words[i], &line);
    }
    line.width = line.glyphs.empty() ? 0.0f : pen.pen;
    block.lines.push_back(std::move(line));
  };

  size_t start = 0;
  while (true) {
    const size_t lf = text.find('\n', start);
    const std::string_view paragraph =
        text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    words.clear();
    for_each_word(paragraph, [&](std::string_view word) { words.push_back(word); });
    if (words.empty()) {
      block.lines.emplace_back();
    } else {
      size_t line_begin = 0;
      float current = 0;
      for (size_t i = 0; i < words.size(); ++i) {
        const float w = measure_text(font, words[i], size);
        if (i == line_begin) {
          current = w;
        } else if (current + space + w > max_width) {
          finish_line(line_begin, i);
          line_begin = i;
          current = w;
        } else {
          current += space + w;
        }
      }
      finish_line(line_begin, words.size());
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return block;
}

TextBlock TextRenderer::fit_text(size_t font, std::string_view text, float max_width,
                                 float max_height, float start_size, float min_size) const {
  // Sizes fall by 7 % a try; no sensible search needs this many (264 px to 1 px takes 77).
  // It bounds the search when the sizes are not finite or the minimum is 0.
  constexpr int kMaxTries = 200;
  float size = start_size;
  for (int tries = 1;; ++tries) {
    TextBlock block = wrap_text(font, text, size, max_width);
    const float height = 1.25f * block.ascent +
                         static_cast<float>(block.lines.size() - 1) * block.line_height;
    float widest = 0;
    for (const TextLine& line : block.lines) widest = std::fmax(widest, line.width);
    if ((height <= max_height && widest <= 1.02f * max_width) || size <= min_size) return block;
    // fmax ignores a NaN operand, so a NaN size steps to the minimum instead of staying NaN.
    const float next = std::fmax(size * 0.93f, min_size);
    const bool stuck = std::isnan(next) || (!std::isnan(size) && !(next < size));
    if (stuck || tries >= kMaxTries) return block;
    size = next;
  }
}

}  // namespace vesperine
