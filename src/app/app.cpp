#include "app/app.h"

#include <imgui.h>

#include <cstdio>

#include "app/fonts.h"
#include "app/screenshot.h"

namespace vesperine {

HostOptions App::host_options(const LaunchOptions& options) {
  HostOptions host;
  host.title = "Vesperine: church live & projection";
  host.focused = !options.screenshot.has_value();
  return host;
}

std::unique_ptr<App> App::create(GuiHost& host, const LaunchOptions& options) {
  // Every ImGui context (the main window's and each output window's) gets the fonts and look.
  host.set_context_setup([](bool is_main) { ui::setup_fonts(is_main); });
  host.set_context_teardown([] { ui::teardown_fonts(); });
  host.setup_main_context();
  return std::unique_ptr<App>(new App(host, options));
}

void App::update() {
  ++frame_count_;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  ImGui::Begin("main", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted("Vesperine");
  ImGui::End();
  if (options_.screenshot) run_screenshot_mode();
}

void App::run_screenshot_mode() {
  host_.repaint()->request_now();
  if (frame_count_ >= kScreenshotFrame && !screenshot_requested_) {
    screenshot_requested_ = true;
    host_.request_screenshot();
  }
  if (auto image = host_.take_screenshot()) {
    const Status written = write_screenshot(*options_.screenshot, std::move(*image));
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().c_str());
      exit_code_ = 1;
    }
    host_.request_close();
  } else if (frame_count_ >= kScreenshotGiveUpFrame) {
    std::fprintf(stderr, "The window picture never arrived.\n");
    exit_code_ = 1;
    host_.request_close();
  }
}

void App::on_exit() {}

}  // namespace vesperine
