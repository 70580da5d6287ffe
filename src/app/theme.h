// The operator window's named colours and its look (spacing, corner radii, dark theme).
#pragma once

#include <imgui.h>

namespace vesperine::ui {

constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
inline ImVec4 to_vec4(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

namespace colors {
inline constexpr ImU32 panel = rgb(24, 27, 35);
inline constexpr ImU32 deep = rgb(12, 13, 18);
inline constexpr ImU32 raised = rgb(45, 50, 64);
inline constexpr ImU32 hover = rgb(60, 66, 84);
inline constexpr ImU32 line = rgb(52, 57, 72);
inline constexpr ImU32 faint = rgb(33, 37, 48);
inline constexpr ImU32 light = rgb(232, 233, 238);
inline constexpr ImU32 muted = rgb(150, 155, 172);
inline constexpr ImU32 soft = rgb(190, 194, 208);
inline constexpr ImU32 dark = rgb(16, 18, 28);
inline constexpr ImU32 gold = rgb(224, 178, 82);
inline constexpr ImU32 gold_dim = rgb(120, 96, 48);
inline constexpr ImU32 live_red = rgb(229, 72, 77);
}  // namespace colors

// Size of ordinary text, in points.
inline constexpr float kBodyTextSize = 14.0f;
// Minimum height of an interactive widget, in points.
inline constexpr float kMinWidgetHeight = 28.0f;
// Padding inside the buttons the widgets draw themselves.
inline const ImVec2 kButtonPadding{10.0f, 5.0f};
inline constexpr float kSliderWidth = 170.0f;

// Installs the dark theme with the changes of our look into the current ImGui context.
void apply_theme(ImGuiStyle& style);

}  // namespace vesperine::ui
