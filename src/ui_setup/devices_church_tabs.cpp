// "Sound & screens" (microphone, room speakers, projector display) and "Church & Bible"
// (the church's name and the Bibles).
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/app.h"
#include "app/bible_loading.h"
#include "app/file_dialogs.h"
#include "app/theme.h"
#include "audio/audio.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/widgets.h"
#include "ui_setup/setup_tabs.h"
#include "util/wording.h"

namespace vesperine {
namespace {

constexpr std::string_view kSystemDefault = "System default";

// A device combo over `choice`: "System default" (the empty name), then every listed name.
// Names may repeat in the list; each entry has its own place.
void device_combo(const char* id, std::string& choice, const std::vector<std::string>& names) {
  ImGui::SetNextItemWidth(340);
  const std::string preview = choice.empty() ? std::string(kSystemDefault) : choice;
  if (!ImGui::BeginCombo(id, preview.c_str())) return;
  if (ImGui::Selectable(std::string(kSystemDefault).c_str(), choice.empty())) choice.clear();
  for (size_t i = 0; i < names.size(); ++i) {  // device_options
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(names[i].c_str(), names[i] == choice)) choice = names[i];
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

void projector_display_row(App& app) {
  ImGui::AlignTextToFramePadding();
  kit::text("Open the projector full screen on display", 13.0f, ui::colors::light);
  ImGui::SameLine();
  int display = static_cast<int>(std::min<uint64_t>(app.settings.projector_display, 99));
  ImGui::SetNextItemWidth(60);
  if (ImGui::DragInt("##projector", &display, 0.05f, 1, 8, "%d", ImGuiSliderFlags_AlwaysClamp)) {
    app.settings.projector_display = static_cast<uint64_t>(std::clamp(display, 1, 8));
  }
}

}  // namespace

void sound_screens_tab(App& app) {
  const std::shared_ptr<Audio>& audio = app.engine->audio();
  ui::section_label("Microphone or sound desk input");
  std::string mic = app.settings.mic_device;
  device_combo("##mic", mic, app.input_devices);
  if (mic != app.settings.mic_device) {
    app.settings.mic_device = mic;
    // Before the microphone has started the name is only kept, for when it starts.
    if (app.mic_started) audio->set_mic_device(mic);
  }

  ImGui::Dummy(ImVec2(0, 6));
  ui::section_label("Room speakers (music and video sound)");
  std::string speakers = app.settings.output_device;
  device_combo("##out", speakers, app.output_devices);
  if (speakers != app.settings.output_device) {
    app.settings.output_device = speakers;
    audio->set_speaker_device(speakers.empty() ? std::nullopt : std::optional<std::string>(speakers));
  }
  if (kit::small_button("Refresh device list")) start_device_list_worker(app);

  ImGui::Dummy(ImVec2(0, 10));
  ui::section_label("Projector");
  projector_display_row(app);
  kit::wrapped_hint(
      "Display 1 is usually the main computer screen; the projector or TV is usually display 2. Double-click the "
      "projector picture or press Esc to switch between window and full screen.");
}

void church_bible_tab(App& app) {
  ui::section_label("Church name");
  ImGui::SetNextItemWidth(320);
  if (ImGui::InputText("##church", &app.settings.church_name)) app.engine->set_logo_text(app.settings.church_name);

  ImGui::Dummy(ImVec2(0, 8));
  ui::section_label("Bibles");
  if (bibles_loading(app)) kit::text("Loading Bibles…", 13.0f, ui::colors::muted);
  for (const Bible& bible : app.bibles) {
    kit::text(fmt::format("{} · {} ({})", bible.abbr(), bible.name(), count_of(bible.verses().size(), "verse", "verses")), 13.0f,
             ui::colors::light);
  }
  kit::wrapped_hint(
      "The World English Bible and King James Version are public domain and built in. Many more public domain "
      "Bibles in other languages are free from eBible.org: download the 'VPL' text file, then add it here.");
  // One file at a time, and only once the Bibles have loaded: a file's code is made unique among
  // them, and while they load they are not all there yet.
  ImGui::BeginDisabled(bible_file_being_added(app) || bibles_loading(app));
  if (kit::small_button("Add a Bible file (VPL .txt)…")) open_file_dialog(app, DialogPurpose::BibleFile);
  ImGui::EndDisabled();
  if (!app.bible_status.empty()) kit::wrapped_text(app.bible_status, 12.5f, ui::colors::gold);
  kit::wrapped_hint(
      "Copyrighted translations (for example NIV or ESV) need permission from their publisher before you project or "
      "stream them.");
}

}  // namespace vesperine
