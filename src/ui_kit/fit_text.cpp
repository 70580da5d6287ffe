#include "ui_kit/fit_text.h"

#include <algorithm>
#include <array>

namespace vesperine::ui {

namespace {

constexpr std::string_view kEllipsis = "…";

// Words that only join others ("Not live · Open"): a shortened label never ends on one.
constexpr std::array<std::string_view, 9> kJoiners = {"·", "•", "–", "—", "-", "|", "/", ":", "+"};

bool is_joiner(std::string_view word) {
  for (std::string_view joiner : kJoiners) {
    if (word == joiner) return true;
  }
  return false;
}

bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool fits(std::string_view text, float max_width, const TextWidth& width) {
  return width(text) <= max_width;
}

bool fits_with_ellipsis(std::string_view text, float max_width, const TextWidth& width) {
  return fits(std::string(text).append(kEllipsis), max_width, width);
}

// The longest start of `text`, whole characters, at most `max_width` wide when `suffix` follows.
size_t fitting_characters(std::string_view text, float max_width, const TextWidth& width,
                          std::string_view suffix) {
  size_t best = 0;
  for (size_t end = 1; end <= text.size(); ++end) {
    if (end < text.size() && !starts_character(text[end])) continue;
    if (!fits(std::string(text.substr(0, end)).append(suffix), max_width, width)) break;
    best = end;
  }
  return best;
}

// `text` with "…" after it, shortened to its longest run of whole words that fits so (the
// text itself first), else to whole characters; "…" alone, or nothing, when nothing fits.
std::string cut_with_ellipsis(std::string_view text, float max_width, const TextWidth& width) {
  if (!fits(kEllipsis, max_width, width)) return {};
  text = trim_spaces(text);
  if (fits_with_ellipsis(text, max_width, width)) return std::string(text).append(kEllipsis);
  // Word ends, longest first: the text before each space.
  for (size_t space = text.rfind(' '); space != std::string_view::npos && space > 0;
       space = text.rfind(' ', space - 1)) {
    const std::string_view start = trim_spaces(text.substr(0, space));
    const size_t last_space = start.rfind(' ');
    const std::string_view last_word =
        last_space == std::string_view::npos ? start : start.substr(last_space + 1);
    if (start.empty() || is_joiner(last_word)) continue;
    if (fits_with_ellipsis(start, max_width, width)) return std::string(start).append(kEllipsis);
  }
  const size_t keep = fitting_characters(text, max_width, width, kEllipsis);
  return std::string(text.substr(0, keep)).append(kEllipsis);
}

// Appends the lines of one paragraph (text without line breaks).
void wrap_paragraph(std::string_view paragraph, float max_width, const TextWidth& width,
                    std::vector<std::string>& lines) {
  std::string line;
  size_t at = 0;
  while (at <= paragraph.size()) {
    size_t end = paragraph.find(' ', at);
    if (end == std::string_view::npos) end = paragraph.size();
    std::string_view word = paragraph.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (fits(joined, max_width, width)) {
      line = std::move(joined);
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // A word wider than a line is broken between characters (at least one a line).
    while (!fits(word, max_width, width)) {
      const size_t keep = std::max<size_t>(fitting_characters(word, max_width, width, {}), 1);
      size_t cut = keep;
      while (cut < word.size() && !starts_character(word[cut])) ++cut;
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    line = std::string(word);
  }
  lines.push_back(std::move(line));
}

}  // namespace

std::string shorten_to_width(std::string_view text, float max_width, const TextWidth& width) {
  if (fits(text, max_width, width)) return std::string(text);
  return cut_with_ellipsis(text, max_width, width);
}

std::vector<std::string> wrap_to_lines(std::string_view text, float max_width, size_t max_lines,
                                       const TextWidth& width) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(at, end - at);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    wrap_paragraph(paragraph, max_width, width, lines);
    at = end + 1;
    if (lines.size() > max_lines) break;
  }
  if (lines.size() <= max_lines) return lines;
  lines.resize(max_lines);
  if (!lines.empty()) lines.back() = cut_with_ellipsis(lines.back(), max_width, width);
  return lines;
}

}  // namespace vesperine::ui
