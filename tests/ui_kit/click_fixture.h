// A headless App drawn by a panel function each frame, with the mouse moved and pressed by the
// test: it presses a button found by its label in the panels' item log.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/imgui_fixture.h"
#include "support/temp_dir.h"
#include "ui_kit/panel_kit.h"

namespace vesperine::test {

class ClickFixture : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
    kit::log_items_to(&log);
  }
  void TearDown() override {
    kit::log_items_to(nullptr);
    app.reset();
    ImGuiFixture::TearDown();
  }
  // One frame of `draw` in a window covering the display.
  void frame() {
    log.items.clear();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::BeginChild("panel", ImVec2(panel_width, 0));
    draw();
    ImGui::EndChild();
    ImGui::End();
    ImGui::Render();
  }
  // The `nth` item drawn with `label` in the last frame; null when not drawn.
  const kit::ItemLog::Item* find_item(const std::string& label, size_t nth = 0) const {
    for (const auto& item : log.items) {
      if (item.label == label && nth-- == 0) return &item;
    }
    return nullptr;
  }
  // Presses the `nth` item drawn with `label` (hover, press, release); false when not drawn.
  bool click(const std::string& label, size_t nth = 0) {
    frame();
    const kit::ItemLog::Item* found = find_item(label, nth);
    if (!found) return false;
    click_at(ImVec2((found->min.x + found->max.x) / 2, (found->min.y + found->max.y) / 2));
    return true;
  }
  // Hovers, presses and releases at `at`, then moves the pointer away.
  void click_at(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    io.MousePos = ImVec2(-1e6f, -1e6f);
    frame();
  }

  TempDir dir;
  std::unique_ptr<App> app;
  kit::ItemLog log;
  std::function<void()> draw = [] {};
  float panel_width = 372;
};

}  // namespace vesperine::test
