#include "app/keys.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>

#include "app/actions.h"
#include "app/app.h"
#include "app/screenshot.h"
#include "media/media.h"

namespace vesperine {

namespace {

// Stepping keys repeat while held; Escape, B and C act once per press (a held Escape that closed a
// window must not clear the outputs one repeat later, a held B must not flicker black).
bool pressed(int key) { return key >= 0 && ImGui::IsKeyPressed(key, true); }
bool pressed_once(int key) { return key >= 0 && ImGui::IsKeyPressed(key, false); }

}  // namespace

ShortcutKeys read_shortcut_keys() {
  ShortcutKeys keys;
  keys.next = pressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow)) || pressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) ||
              pressed(ImGui::GetKeyIndex(ImGuiKey_Space)) || pressed(ImGui::GetKeyIndex(ImGuiKey_PageDown));
  keys.back = pressed(ImGui::GetKeyIndex(ImGuiKey_LeftArrow)) || pressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) ||
              pressed(ImGui::GetKeyIndex(ImGuiKey_PageUp));
  // ImGui 1.86 names no B key: the GLFW key code indexes KeysDown directly.
  keys.black = pressed_once(GLFW_KEY_B);
  keys.clean = pressed_once(GLFW_KEY_C);
  keys.escape = pressed_once(ImGui::GetKeyIndex(ImGuiKey_Escape));
  return keys;
}

bool any_widget_focused() {
  const ImGuiIO& io = ImGui::GetIO();
  return io.WantTextInput || ImGui::IsAnyItemActive();
}

void handle_keys(App& app, const ShortcutKeys& keys) {
  // An open popup or menu takes Escape for itself; it must not clear the church screen.
  if (keys.escape && !app.confirm_end &&
      ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
    ImGui::ClosePopupToLevel(0, true);
    return;
  }
  if (keys.escape && (app.confirm_end || app.chooser_open || app.setup_open)) {
    if (app.confirm_end) {
      app.confirm_end.reset();
      // The dialog is a modal popup: close it too, or a stale entry would take the next Escape.
      if (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
        ImGui::ClosePopupToLevel(0, true);
      }
    } else if (app.chooser_open) {
      app.chooser_open = false;
    } else {
      app.setup_open = false;
      save_now(app);
    }
    return;
  }
  if (app.editor.mode != SlideEditorMode::NotOpen || app.confirm_end) return;
  if (keys.clean) app.engine->toggle_clean(OutputSel::NotGiven, app.click_target);
  if (keys.next) step_slide(app, +1);
  if (keys.back) step_slide(app, -1);
  if (keys.black) app.engine->toggle_black(OutputSel::NotGiven, app.click_target);
  if (keys.escape) {
    app.deck.live.reset();
    show_slide(app, std::nullopt);
  }
}

void run_screenshot_mode(App& app) {
  app.host->repaint()->request_now();
  if (app.frame_count >= static_cast<uint64_t>(kScreenshotFrame) && !app.screenshot_requested) {
    app.screenshot_requested = true;
    app.host->request_screenshot();
  }
  auto image = app.host->take_screenshot();
  const bool gave_up = !image && app.frame_count >= static_cast<uint64_t>(kScreenshotGiveUpFrame);
  if (!image && !gave_up) return;
  if (image) {
    const Status written = write_screenshot(*app.screenshot_path, std::move(*image));
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().c_str());
      app.exit_code = 1;
    }
  } else {
    std::fprintf(stderr, "The window picture never arrived.\n");
    app.exit_code = 1;
  }
  app.engine->set_source_requests({});
  app.engine->media().stop_all_sources();
  app.host->request_close();
}

}  // namespace vesperine
