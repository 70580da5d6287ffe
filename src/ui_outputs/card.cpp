/*
 * Draws the content first, on the upper of two draw channels, because the frame's height is known
 * only after `body` has run; fill and border then go on the lower channel, which the merge puts
 * behind.
 */
#include "ui_outputs/card.h"

#include <algorithm>

namespace vesperine {

void card(float width, const CardStyle& style, const std::function<void(float)>& body) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const float inset = style.margin + 1.0f;
  // Splits of one draw list don't nest, so `body` must not split this list itself.
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(top_left.x + inset, top_left.y + inset));
  ImGui::BeginGroup();
  body(std::max(0.0f, width - 2 * inset));
  ImGui::EndGroup();
  const float bottom = ImGui::GetItemRectMax().y + inset;
  const ImVec2 bottom_right(top_left.x + width, std::max(bottom, top_left.y + 2 * inset));
  list->ChannelsSetCurrent(0);
  list->AddRectFilled(top_left, bottom_right, style.fill, style.rounding);
  list->AddRect(top_left, bottom_right, style.border, style.rounding, 0, 1.0f);
  list->ChannelsMerge();
  // One item of the card's full size makes the layout continue below the frame, not below the
  // content.
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy(ImVec2(width, bottom_right.y - top_left.y));
}

}  // namespace vesperine
