// The interface's fonts: Figtree (regular, semi-bold, bold) and Playfair Display, each with
// DejaVu Sans merged in for the symbols they lack. ImGui bakes one font per (family, size),
// so every size the panels use is baked at start and the nearest baked size answers others.
#pragma once

#include <imgui.h>

#include <map>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vesperine::ui {

enum class Family { Proportional, Heading, Semi, Bold, Monospace };

class FontRegistry {
 public:
  // Adds the fonts to `atlas` (baked when the atlas is built); "body 14" is the default.
  // `full`: every size the main window uses; otherwise the few the output windows' menus need.
  void build(ImFontAtlas* atlas, bool full);
  // Adds the fonts of `entries` (the first is the default); `coming` are entries that a later
  // atlas brings (see take_late_main_fonts).
  void build(ImFontAtlas* atlas, std::span<const std::pair<Family, float>> entries,
             std::span<const std::pair<Family, float>> coming);
  // The baked font nearest in size. When a coming font would answer better, the nearest baked one
  // is returned and missed() becomes true.
  ImFont* get(Family family, float size) const;
  ImFont* default_font() const;
  bool partial() const { return !coming_.empty(); }
  bool missed() const { return missed_; }

 private:
  std::map<std::pair<Family, int>, ImFont*> fonts_;  // key: size in quarter points
  std::set<std::pair<Family, int>> coming_;
  mutable bool missed_ = false;
  std::vector<unsigned char> symbol_bytes_;  // DejaVu Sans, used by the atlas
};

// The registry of the current ImGui context (each context has its own atlas).
ImFont* font(Family family, float size);
// Registers the fonts and the look in the current ImGui context. With `full`, the first fonts
// baked by start_baking_main_fonts are taken (waiting for them when they are not ready yet).
void setup_fonts(bool full);
// Bakes the main window's fonts on a "font-bake" worker: rasterising every glyph of every size
// takes most of a second, done meanwhile the window system and the settings load. The fonts the
// first frames use are baked first, in a small atlas that is also quick to upload; then all.
void start_baking_main_fonts();
// Between frames of the main window (before ImGui's NewFrame): puts the atlas of all fonts in
// place of the first one once it is baked and the moment is `quiet`, or, when the last frame
// missed one of its fonts, waits for it. True when the atlas changed (its texture must be made
// again).
bool take_late_main_fonts(bool quiet = true);
// True when the frame being built asked for a font not baked yet: it must not be shown.
bool main_fonts_missed();
// Releases the current context's registry (before the context is destroyed).
void teardown_fonts();

// Characters above U+FFFF cannot be drawn by this ImGui (16-bit characters); labels that
// start with one show a small drawn icon of ours instead.
enum class Icon { None, Camera, Screen, Window, Photo };
struct IconLabel {
  Icon icon = Icon::None;
  std::string_view text;  // the label without the symbol and the spaces after it
};
IconLabel split_icon(std::string_view label);
void draw_icon(ImDrawList* list, Icon icon, ImVec2 min, float size, ImU32 color);

}  // namespace vesperine::ui
