// A headless operator window for panel tests: an ImGui context with the real fonts, a real
// App without window or threads, a panel window of a chosen width, and clicks and keys
// injected through ImGui's input state. Widgets are found through the item recorder.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/fonts.h"
#include "app/imgui_fixture.h"
#include "support/temp_dir.h"
#include "ui_kit/panel_widgets.h"

namespace vesperine::test {

class PanelFixture : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnterKey;
    ui::install_item_recorder(&items);
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
  }
  void TearDown() override {
    app.reset();
    ui::install_item_recorder(nullptr);
    ImGuiFixture::TearDown();
  }

  // One frame with `draw` inside a panel window `width` wide.
  void frame(const std::function<void()>& draw) {
    items.rects.clear();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 900));
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    draw();
    ImGui::End();
    ImGui::Render();
  }

  ImVec2 centre_of(const std::string& name) {
    const auto it = items.rects.find(name);
    EXPECT_NE(it, items.rects.end()) << "no item " << name;
    if (it == items.rects.end()) return ImVec2(-100, -100);
    return it->second.GetCenter();
  }
  bool has_item(const std::string& name) const { return items.rects.count(name) > 0; }

  // Moves the pointer to `at`, presses and releases the primary button over three frames;
  // the click lands in the last of them.
  void click_at(ImVec2 at, const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = false;
    frame(draw);
    io.MouseDown[0] = true;
    frame(draw);
    io.MouseDown[0] = false;
    frame(draw);
  }
  void click(const std::string& name, const std::function<void()>& draw) { click_at(centre_of(name), draw); }
  // Points the mouse away from every widget.
  void move_away() { ImGui::GetIO().MousePos = ImVec2(-1000, -1000); }

  void type(const std::string& text, const std::function<void()>& draw) {
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    frame(draw);
  }
  void press_enter(const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[kEnterKey] = true;
    frame(draw);
    io.KeysDown[kEnterKey] = false;
    frame(draw);
  }

  static constexpr int kEnterKey = 13;
  float width = 352;
  ui::ItemRecorder items;
  TempDir dir;
  std::unique_ptr<App> app;
};

}  // namespace vesperine::test
