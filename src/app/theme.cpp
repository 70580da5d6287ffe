/*
 * Fills the given ImGui style in two passes: the stock dark palette first, then the program's own
 * spacing, rounding and colours over it. Entries not named here keep their stock values.
 */
#include "app/theme.h"

namespace vesperine::ui {

void apply_theme(ImGuiStyle& style) {
  // Must come first: it writes the whole colour table and would undo the assignments below.
  ImGui::StyleColorsDark(&style);
  style.ItemSpacing = ImVec2(8, 7);
  // ImGui makes every frame (text field, combo box, slider, check box, button) as high as its
  // text plus this padding twice: body text then reaches the minimum widget height.
  style.FramePadding = ImVec2(kButtonPadding.x, (kMinWidgetHeight - kBodyTextSize) / 2);
  // Windows are rounder than what sits in them: 12 against 7 for children, fields, popups, grabs
  // and tabs.
  style.WindowRounding = 12;
  style.WindowBorderSize = 1;
  style.ChildRounding = 7;
  style.FrameRounding = 7;
  style.PopupRounding = 7;
  style.GrabRounding = 7;
  style.TabRounding = 7;
  style.FrameBorderSize = 0;
  style.PopupBorderSize = 1;

  ImVec4* c = style.Colors;
  c[ImGuiCol_WindowBg] = to_vec4(colors::panel);
  c[ImGuiCol_ChildBg] = to_vec4(colors::panel);
  c[ImGuiCol_PopupBg] = to_vec4(colors::panel);
  c[ImGuiCol_Border] = to_vec4(colors::line);
  c[ImGuiCol_Separator] = to_vec4(colors::line);
  // Fields have no border, so this darker fill is what sets them off from the panel; it stays the
  // same when hovered or active.
  c[ImGuiCol_FrameBg] = to_vec4(colors::deep);
  c[ImGuiCol_FrameBgHovered] = to_vec4(colors::deep);
  c[ImGuiCol_FrameBgActive] = to_vec4(colors::deep);
  c[ImGuiCol_TableRowBgAlt] = to_vec4(colors::faint);
  c[ImGuiCol_Text] = to_vec4(colors::light);
  c[ImGuiCol_TextDisabled] = to_vec4(colors::muted);
  c[ImGuiCol_TextSelectedBg] = to_vec4(colors::gold_dim);
  c[ImGuiCol_NavHighlight] = to_vec4(colors::gold);
  // Buttons, headers and tabs share one scheme, raised at rest and hover when pointed at or
  // active, so change the three groups together.
  c[ImGuiCol_Button] = to_vec4(colors::raised);
  c[ImGuiCol_ButtonHovered] = to_vec4(colors::hover);
  c[ImGuiCol_ButtonActive] = to_vec4(colors::hover);
  c[ImGuiCol_Header] = to_vec4(colors::raised);
  c[ImGuiCol_HeaderHovered] = to_vec4(colors::hover);
  c[ImGuiCol_HeaderActive] = to_vec4(colors::hover);
  c[ImGuiCol_Tab] = to_vec4(colors::raised);
  c[ImGuiCol_TabHovered] = to_vec4(colors::hover);
  c[ImGuiCol_TabActive] = to_vec4(colors::hover);
  c[ImGuiCol_SliderGrab] = to_vec4(colors::gold);
  c[ImGuiCol_SliderGrabActive] = to_vec4(colors::gold);
  c[ImGuiCol_CheckMark] = to_vec4(colors::gold);
  c[ImGuiCol_TitleBg] = to_vec4(colors::panel);
  c[ImGuiCol_TitleBgActive] = to_vec4(colors::raised);
  c[ImGuiCol_TitleBgCollapsed] = to_vec4(colors::panel);
  c[ImGuiCol_ScrollbarBg] = to_vec4(colors::deep);
  // Black at 55% opacity, written directly as floats, dims what lies behind a modal window.
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.55f);
}

}  // namespace vesperine::ui
