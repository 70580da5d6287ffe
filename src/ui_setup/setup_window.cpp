/*
 * Draws a row of tab chips above a child area that holds the tab named by app.setup_tab. The bar
 * runs before the body, so a click changes that field first and the new tab appears in the same
 * frame.
 */
#include "ui_setup/setup_window.h"

#include <imgui.h>

#include <array>
#include <string_view>

#include "app/actions.h"
#include "app/app.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/widgets.h"
#include "ui_setup/setup_tabs.h"

namespace vesperine {
namespace {

struct TabChip {
  SetupTab tab;
  std::string_view name;
};
constexpr std::array<TabChip, 4> kTabs = {{{SetupTab::WhereToStream, "Where to stream"},
                                           {SetupTab::QualityFfmpeg, "Quality & FFmpeg"},
                                           {SetupTab::SoundScreens, "Sound & screens"},
                                           {SetupTab::ChurchBible, "Church & Bible"}}};

void setup_tab_bar(App& app) {
  bool first = true;
  for (const TabChip& chip : kTabs) {
    if (!first) ImGui::SameLine();
    first = false;
    const bool clicked = ui::chip_button(app.setup_tab == chip.tab, chip.name);
    // Logged before the click test, so chips that were not clicked are recorded too.
    kit::log_item(chip.name);
    if (!clicked) continue;
    app.setup_tab = chip.tab;
    // The device lists arrive from a worker; ask for them when none has come yet.
    if (chip.tab == SetupTab::SoundScreens && app.input_devices.empty()) start_device_list_worker(app);
  }
}

void setup_window_body(App& app) {
  switch (app.setup_tab) {
    case SetupTab::QualityFfmpeg: quality_tab(app); break;
    case SetupTab::SoundScreens: sound_screens_tab(app); break;
    case SetupTab::ChurchBible: church_bible_tab(app); break;
    // Also the fallback: a value without a case of its own still draws a tab instead of an empty
    // window.
    default: where_to_stream_tab(app); break;
  }
}

}  // namespace

void setup_window(App& app) {
  setup_tab_bar(app);
  ImGui::Separator();
  ImGui::BeginChild("setup", ImVec2(0, 0), false);
  setup_window_body(app);
  // Dear ImGui wants EndChild whatever BeginChild returned, so the call has no condition.
  ImGui::EndChild();
}

}  // namespace vesperine
