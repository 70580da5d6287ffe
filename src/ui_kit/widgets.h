// The five shared widgets every panel draws its buttons and labels with, so sizes and
// colours are decided in one place.
#pragma once

#include <imgui.h>

#include <string_view>

namespace vesperine::ui {

// A filled button: bold 14.5 text, corner radius 8, at least min_width x min_height.
bool action_button(std::string_view text, ImU32 fill, ImU32 text_color, float min_width, float min_height);
// A pill: semi-bold 12.5, at least 24 high, radius 14; gold with dark text when selected.
bool chip_button(bool selected, std::string_view text);
// Upper-cased (full Unicode), semi-bold 11.5, muted.
void section_label(std::string_view text);
// Regular 12.5, muted.
void hint_label(std::string_view text);
// Playfair Display 19, light.
void heading_label(std::string_view text);

// Size of the button `action_button` would draw, for layout before drawing.
ImVec2 action_button_size(std::string_view text, float min_width, float min_height);

}  // namespace vesperine::ui
