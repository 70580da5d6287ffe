// The main window's panels: top bar, status line, the two side columns (with draggable edges)
// and the central area, each laid out against the space left by those before it.
#pragma once

#include <functional>

#include <imgui.h>

namespace vesperine {

struct App;

struct PanelStyle {
  ImVec2 margin;  // inner margin left/right, top/bottom
  ImU32 fill;
};

// The main window's panels in the main viewport: top bar, status line, library and right
// columns and the central area (one frame, UI thread).
void draw_panels(App& app);
// A fixed, undecorated panel window at `min` of `size`; `body` draws its content.
void panel_window(const char* id, ImVec2 min, ImVec2 size, const PanelStyle& style,
                  const std::function<void()>& body);
// ImGui::Begin, except that a window begun while its contents are disabled (a file chooser is
// open) keeps an opaque background and title; only the contents fade.
bool begin_opaque_window(const char* name, bool* open, ImGuiWindowFlags flags);
// A draggable vertical edge at x (a thin invisible button); returns the new x.
float column_splitter(const char* id, float x, float top, float height);

}  // namespace vesperine
