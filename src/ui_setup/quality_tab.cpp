// "Quality & FFmpeg": picture size and bit rate, the H.264 encoder, the recording folder,
// where FFmpeg is, and while live the encoder's newest messages.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/ffmpeg_search.h"
#include "app/file_dialogs.h"
#include "app/theme.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_setup/quality_choices.h"
#include "ui_setup/setup_tabs.h"

namespace vesperine {
namespace {

constexpr ImU32 kGreen = ui::rgb(61, 214, 140);
constexpr size_t kShownLogLines = 8;

void picture_radios(App& app) {
  ui::section_label("Picture");
  // The radios edit a local copy, so when change_quality refuses, the setting and with it the
  // selected radio of the next frame stay as they were.
  Quality choice = app.settings.quality;
  if (ui::radio_button("720p (good for most church internet)", choice == Quality::Hd720)) choice = Quality::Hd720;
  if (ui::radio_button("1080p (needs fast upload)", choice == Quality::Hd1080)) choice = Quality::Hd1080;
  if (choice != app.settings.quality) change_quality(app, choice);
}

void bitrate_row(App& app) {
  ImGui::AlignTextToFramePadding();
  kit::text("Bitrate", 13.0f, ui::colors::light);
  ImGui::SameLine();
  // The cap at twice the maximum, 18000, keeps a huge stored value from turning negative in the
  // cast to int; a value such as 10000 still reaches the slider unchanged.
  int kbps = static_cast<int>(std::min<uint32_t>(app.settings.bitrate_kbps, kMaxBitrateKbps * 2));
  ImGui::SetNextItemWidth(ui::kSliderWidth);
  if (ui::guarded_slider("##bitrate", kbps, kMinBitrateKbps, kMaxBitrateKbps, "%d kbps")) {
    // Snapped only when the slider reports a change, so a stored value off the 250 grid is kept
    // until someone moves the slider.
    app.settings.bitrate_kbps = snap_bitrate(kbps);
  }
}

void encoder_combo(App& app) {
  ui::section_label("Encoder");
  ImGui::SetNextItemWidth(320);
  // The preview comes from the setting and not from the offered list, so a saved encoder that this
  // FFmpeg doesn't have still shows its label.
  const std::string preview(encoder_label(app.settings.encoder));
  if (ImGui::BeginCombo("##encoder", preview.c_str())) {
    const std::vector<std::string> offered =
        app.ffmpeg ? encoder_options(app.ffmpeg->encoders) : std::vector<std::string>{};
    for (const std::string& name : offered) {  // encoder_options
      // Several unknown encoders share the label "Other", so the ID is made from the encoder's own
      // name to keep their rows apart.
      ImGui::PushID(name.c_str());
      if (ImGui::Selectable(std::string(encoder_label(name)).c_str(), name == app.settings.encoder)) {
        app.settings.encoder = name;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
}

void recording_section(App& app) {
  ui::section_label("Recording");
  ImGui::AlignTextToFramePadding();
  kit::text(app.settings.record_dir, 12.5f, ui::colors::muted);
  ImGui::SameLine();
  if (kit::small_button("Change folder…")) open_file_dialog(app, DialogPurpose::RecordFolder);
  ui::check_box("Record automatically whenever we go live", &app.settings.record_with_live);
}

void ffmpeg_finder_row(App& app) {
  ImGui::BeginDisabled(ffmpeg_search_running(app));
  if (kit::small_button("Choose FFmpeg file…")) open_file_dialog(app, DialogPurpose::FfmpegFile);
  ImGui::SameLine();
  if (kit::small_button("Look again")) start_ffmpeg_search(app, true);
  ImGui::EndDisabled();
}

void ffmpeg_section(App& app) {
  ui::section_label("FFmpeg (the video engine)");
  // The running search is tested first, so its progress line replaces an earlier result even while
  // app.ffmpeg still holds one.
  if (ffmpeg_search_running(app)) {
    kit::text("Looking for FFmpeg…", 13.0f, ui::colors::muted);
  } else if (!app.ffmpeg) {
    kit::wrapped_text(
        "FFmpeg is not installed yet. Vesperine uses it to stream, record, play videos and music, and read cameras.",
        13.0f, ui::colors::gold);
    kit::wrapped_text("On Debian or Ubuntu: open a terminal and run:  sudo apt install ffmpeg", 12.5f, ui::colors::light);
  } else {
    kit::wrapped_text(fmt::format("✔ Found: {}", app.ffmpeg->path), 12.5f, kGreen);
    kit::wrapped_text(app.ffmpeg->version, 12.0f, ui::colors::muted);
  }
  // Drawn after each of the three states, so another file can be chosen even when FFmpeg was
  // found.
  ffmpeg_finder_row(app);
}

void encoder_messages(App& app) {
  if (!app.stream) return;
  ImGui::Dummy(ImVec2(0, 8));
  ui::section_label("Live encoder messages");
  const EncoderState state = app.stream->state_copy();  // lines are stored with keys masked
  size_t shown = 0;
  // Walks back from the end of the log, so the newest message is on top: of 20 lines it shows the
  // 20th down to the 13th.
  for (auto line = state.log.rbegin(); line != state.log.rend() && shown < kShownLogLines; ++line, ++shown) {
    kit::wrapped_text(*line, 11.5f, ui::colors::muted);
  }
}

}  // namespace

void quality_tab(App& app) {
  picture_radios(app);
  bitrate_row(app);
  kit::wrapped_hint("720p: 3000 to 4500 kbps. 1080p: 4500 to 6000 kbps. Use less if viewers see buffering.");
  ImGui::Dummy(ImVec2(0, 8));
  encoder_combo(app);
  ImGui::Dummy(ImVec2(0, 8));
  recording_section(app);
  ImGui::Dummy(ImVec2(0, 8));
  ffmpeg_section(app);
  encoder_messages(app);
}

}  // namespace vesperine
