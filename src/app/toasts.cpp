#include "app/toasts.h"

#include <imgui.h>

#include <algorithm>

#include "app/fonts.h"
#include "app/theme.h"

namespace vesperine {

namespace {

constexpr float kWrapWidth = 420.0f;
constexpr float kCardGap = 6.0f;
const ImVec2 kCardPadding(12.0f, 8.0f);
constexpr float kTextSize = 13.0f;

bool is_separator(char c) { return c == '-' || c == '_' || c == '.' || c == '/'; }

// The word in pieces that each end after a separator (the last one may end without).
std::vector<std::string_view> word_pieces(std::string_view word) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    if (is_separator(word[i]) && i + 1 < word.size() && !is_separator(word[i + 1])) {
      pieces.push_back(word.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  pieces.push_back(word.substr(start));
  // A name's extension stays with it.
  if (pieces.size() >= 2 && pieces[pieces.size() - 2].ends_with('.')) {
    const std::string_view extension = pieces.back();
    pieces.pop_back();
    pieces.back() = std::string_view(pieces.back().data(), pieces.back().size() + extension.size());
  }
  return pieces;
}

// One paragraph (no line feeds) filled greedily into lines.
void wrap_paragraph(std::string_view text, float max_width,
                    const std::function<float(std::string_view)>& width_of,
                    std::vector<std::string>& lines) {
  std::string line;
  // Adds the text to the line when it fits there (with a space before it when `spaced`), else
  // starts the next line with it.
  const auto place = [&](std::string_view piece, bool spaced) {
    const std::string joined = line + (spaced && !line.empty() ? " " : "") + std::string(piece);
    if (line.empty() || width_of(joined) <= max_width) {
      line = joined;
      return;
    }
    lines.push_back(std::move(line));
    line = std::string(piece);
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t space = std::min(text.find(' ', pos), text.size());
    const std::string_view word = text.substr(pos, space - pos);
    pos = space + 1;
    if (word.empty()) continue;
    if (width_of(word) <= max_width) {
      place(word, true);
      continue;
    }
    // Too wide for any line: its pieces, as many on each line as fit.
    bool first = true;
    for (const std::string_view piece : word_pieces(word)) {
      place(piece, first);
      first = false;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

}  // namespace

std::string wrap_toast_text(std::string_view text, float max_width,
                            const std::function<float(std::string_view)>& width_of) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::vector<std::string> lines;
    wrap_paragraph(text.substr(start, end - start), max_width, width_of, lines);
    if (start > 0) out += '\n';
    for (size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "\n" : "") + lines[i];
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

void push_toast(std::vector<Toast>& toasts, std::string text, bool error, double now) {
  toasts.push_back({std::move(text), now + (error ? kErrorToastSeconds : kToastSeconds), error});
}

void expire_toasts(std::vector<Toast>& toasts, double now) {
  std::erase_if(toasts, [now](const Toast& t) { return !(t.expires > now); });
}

void draw_toasts(const std::vector<Toast>& toasts) {
  if (toasts.empty()) return;
  ImFont* f = ui::font(ui::Family::Proportional, kTextSize);
  // Measure first: the stack's bottom-right corner is fixed and it grows upward.
  // Wrapped here rather than by ImGui, which breaks after any full stop and inside a word
  // too long for a line.
  const auto width_of = [f](std::string_view s) {
    return f->CalcTextSizeA(kTextSize, 1e9f, 0.0f, s.data(), s.data() + s.size()).x;
  };
  std::vector<std::string> lines;
  std::vector<ImVec2> text_sizes;
  float total_h = 0, max_w = 0;
  for (const Toast& t : toasts) {
    lines.push_back(wrap_toast_text(t.text, kWrapWidth, width_of));
    const ImVec2 size = f->CalcTextSizeA(kTextSize, 1e9f, 0.0f, lines.back().c_str());
    text_sizes.push_back(size);
    total_h += size.y + kCardPadding.y * 2;
    max_w = std::max(max_w, size.x + kCardPadding.x * 2);
  }
  total_h += kCardGap * static_cast<float>(toasts.size() - 1);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 bottom_right(vp->WorkPos.x + vp->WorkSize.x - 16.0f, vp->WorkPos.y + vp->WorkSize.y - 40.0f);
  ImDrawList* list = ImGui::GetForegroundDrawList();
  float y = bottom_right.y - total_h;
  for (size_t i = 0; i < toasts.size(); ++i) {
    const Toast& t = toasts[i];
    const ImVec2 card(text_sizes[i].x + kCardPadding.x * 2, text_sizes[i].y + kCardPadding.y * 2);
    const ImVec2 min(bottom_right.x - card.x, y);
    const ImVec2 max(bottom_right.x, y + card.y);
    const ImU32 fill = t.error ? ui::rgb(70, 28, 32) : ui::rgb(46, 51, 66);
    const ImU32 stroke = t.error ? ui::colors::live_red : ui::colors::gold_dim;
    list->AddRectFilled(min, max, fill, 8.0f);
    list->AddRect(min, max, stroke, 8.0f, 0, 1.0f);
    list->AddText(f, kTextSize, ImVec2(min.x + kCardPadding.x, min.y + kCardPadding.y), ui::colors::light,
                  lines[i].c_str());
    y += card.y + kCardGap;
  }
}

}  // namespace vesperine
