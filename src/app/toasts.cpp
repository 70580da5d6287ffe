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

}  // namespace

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
  std::vector<ImVec2> text_sizes;
  float total_h = 0, max_w = 0;
  for (const Toast& t : toasts) {
    const ImVec2 size = f->CalcTextSizeA(kTextSize, 1e9f, kWrapWidth, t.text.c_str());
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
                  t.text.c_str(), nullptr, kWrapWidth);
    y += card.y + kCardGap;
  }
}

}  // namespace vesperine
