// The five shared widgets every panel draws its buttons and labels with, so sizes and
// colours are decided in one place.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

namespace vesperine::ui {

// What a button shows, and what ImGui knows it by. The text is the identity unless a fixed id
// is given: a control whose text changes while it is on screen (a clock, a count, a state that
// changes by itself) needs one, or a press and a release that straddle the change are no click.
struct Label {
  Label(const char* text) : text(text), id(text) {}
  Label(const std::string& text) : text(text), id(text) {}
  Label(std::string_view text) : text(text), id(text) {}
  Label(std::string_view text, std::string_view id) : text(text), id(id) {}

  // The label for ImGui's own buttons: the text, followed by "###id" when the id is its own.
  std::string imgui_label() const;

  std::string_view text;
  std::string_view id;
};

// A filled button: bold 14.5 text, corner radius 8, at least min_width x min_height.
bool action_button(Label label, ImU32 fill, ImU32 text_color, float min_width, float min_height);
// A pill: semi-bold 12.5, at least 24 high, as wide as its text and the button padding,
// radius 14; gold with dark text when selected.
bool chip_button(bool selected, Label label);
// Size of the pill `chip_button` would draw, for layout before drawing.
ImVec2 chip_button_size(std::string_view text);
// Upper-cased (full Unicode), semi-bold 11.5, muted.
void section_label(std::string_view text);
// Regular 12.5, muted.
void hint_label(std::string_view text);
// Playfair Display 19, light.
void heading_label(std::string_view text);

// Size of the button `action_button` would draw, for layout before drawing.
ImVec2 action_button_size(std::string_view text, float min_width, float min_height);

// A button that changes what it does when clicked (GO LIVE and END LIVE, START BREAK and END
// BREAK, RECORD and STOP) puts another one under the pointer, which would take the second click
// of a double-click and undo the first. Pass each click of such buttons through here with the
// name of their group: a click that comes within the double-click time of the last click let
// through in the same group (and window) is ignored, by the times the window system stamped on
// the presses. Returns the click to act on.
bool switch_click(std::string_view group, bool clicked);

}  // namespace vesperine::ui
