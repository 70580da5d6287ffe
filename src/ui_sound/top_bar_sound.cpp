/*
 * Draws the on-air sound block and applies clicks on its two pills. Each frame works on copies of
 * the meters and controls: the pills change the controls copy, and it goes back to the audio side
 * only if its text form differs afterwards. The view built from the same copies is kept by a
 * repaint watch, which compares it with the current one to decide whether a new frame is needed.
 * Pill widths come from one function for both the layout test and the drawing, so the two agree.
 */
#include "ui_sound/top_bar_sound.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/fonts.h"
#include "app/theme.h"
#include "audio/audio.h"
#include "ui_kit/panel_widgets.h"
#include "ui_sound/sound_widgets.h"
#include "util/time.h"

namespace vesperine {

namespace {

constexpr float kPillText = 12.5f;
constexpr float kPillHeight = 30.0f;
constexpr float kSpaceAbove = 4.0f;

struct PillColors {
  ImU32 text;
  ImU32 fill;
};

// Hovering lightens nothing but the On state; the warning colours stay the same under the mouse.
PillColors pill_colors(PillState state, bool hovered) {
  switch (state) {
    case PillState::Muted: return {ui::rgb(255, 170, 170), ui::rgb(92, 30, 36)};
    case PillState::Off:
    case PillState::Problem: return {ui::colors::gold, ui::rgb(58, 46, 26)};
    case PillState::On: break;
  }
  return {ui::colors::light, hovered ? ui::colors::hover : ui::colors::raised};
}

// Measures the very text that sound_status_pill draws. The huge limit of 1e9 keeps the measurement
// from stopping early.
float pill_width_for(const PillView& view, bool compact) {
  const std::string text = pill_text(view.name, view.short_name, view.state, compact);
  ImFont* font = ui::font(ui::Family::Semi, kPillText);
  return pill_width(font->CalcTextSizeA(kPillText, 1e9f, 0, text.data(), text.data() + text.size()).x, compact);
}

void sound_status_pills(App& app, Controls& controls, const Meters& meters, std::string_view mic_status,
                        bool compact) {
  const PillView mic = mic_pill(mic_status, controls, meters.mic);
  const PillView media = media_pill(controls);
  // A microphone problem's longer name may leave no room for both pills at full width.
  const float full_width = pill_width_for(mic, false) + ImGui::GetStyle().ItemSpacing.x + pill_width_for(media, false);
  // This can only switch to compact, never back to full. With pills of 150 and 130 and a spacing
  // of 8, the row needs 288, so 260 of room makes both pills short.
  compact = compact || full_width > ImGui::GetContentRegionAvail().x;
  // Both pills use the id "##pill" inside, so each needs its own scope or their clicks would
  // clash.
  ImGui::PushID("mic");
  if (sound_status_pill(mic.name, mic.short_name, meters.mic, mic.state, compact).clicked) {
    // A listening microphone is switched on or off through the controls copy. In any other status
    // the click sets the device from the settings again and leaves mic_on alone.
    if (status_is_listening(mic_status)) {
      controls.mic_on = !controls.mic_on;
    } else {
      app.engine->audio()->set_mic_device(app.settings.mic_device);
      app.mic_started = true;
    }
  }
  ui::hover_text(mic.hover);
  ImGui::PopID();
  ImGui::SameLine();
  ImGui::PushID("media");
  // One bar stands for two sources and shows the louder: music at 0.2 and media at 0.5 give 0.5.
  if (sound_status_pill(media.name, media.short_name, std::max(meters.music, meters.media), media.state, compact)
          .clicked) {
    media_pill_click(controls);
  }
  ui::hover_text(media.hover);
  ImGui::PopID();
}

void sound_status_block(App& app, Controls& controls, const Meters& meters, bool live, std::string_view mic_status,
                        bool compact) {
  // The block starts at the top of its own area: no item above whose spacing to take back.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kSpaceAbove);
  if (live) {
    ui::text_label(ui::Family::Semi, 11.5f, ui::colors::live_red, "ON-AIR SOUND");
  } else {
    ui::text_label(ui::Family::Semi, 11.5f, ui::colors::muted, "STREAM SOUND");
  }
  sound_status_pills(app, controls, meters, mic_status, compact);
}

}  // namespace

// The invisible button comes before the drawing because the fill depends on this frame's hover
// state. The caller must push an id scope of its own around each pill.
PillResponse sound_status_pill(std::string_view name, std::string_view short_name, float level, PillState state,
                               bool compact) {
  ImFont* font = ui::font(ui::Family::Semi, kPillText);
  const std::string text = pill_text(name, short_name, state, compact);
  const ImVec2 size(pill_width_for(PillView{state, {}, name, short_name}, compact), kPillHeight);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  PillResponse response;
  response.clicked = ImGui::InvisibleButton("##pill", size);
  response.hovered = ImGui::IsItemHovered();
  ui::hand_cursor_on_hover();
  const PillColors colors = pill_colors(state, response.hovered);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), colors.fill, 8.0f);
  list->AddText(font, kPillText, ImVec2(pos.x + 10, pos.y + 5), colors.text, text.data(), text.data() + text.size());
  // The bar is 3 high, from 22 to 25 in a pill of 30, and 10 in from both sides. A pill 96 wide
  // has a bar of 76, so a fraction of 0.5 fills 38.
  const ImVec2 bar_min(pos.x + 10, pos.y + size.y - 8);
  const ImVec2 bar_max(pos.x + size.x - 10, pos.y + size.y - 5);
  list->AddRectFilled(bar_min, bar_max, ui::rgb(10, 11, 15), 4.0f);
  const MeterFill fill = meter_fill(level);
  if (fill.fraction > 0) {
    // The level still moves when the pill is not On, but in grey, so it does not look like sound
    // going out.
    const ImU32 color = state == PillState::On ? ui::meter_color(fill.color) : ui::rgb(90, 94, 108);
    list->AddRectFilled(bar_min, ImVec2(bar_min.x + (bar_max.x - bar_min.x) * fill.fraction, bar_max.y), color, 4.0f);
  }
  return response;
}

void top_bar_sound(App& app, bool compact) {
  Audio& audio = *app.engine->audio();
  const Meters meters = audio.meters();
  Controls controls = audio.controls();
  // Must be taken before the pills run, since they change `controls` in place.
  const std::string before = controls.debug_text();
  const bool live = app.stream != nullptr || app.recording != nullptr;
  const std::string mic_status = audio.mic_status();
  // Built before any click is handled, so it matches what this frame shows. A click that changes
  // the view then makes the watch below see a difference.
  const SoundBlockView drawn = sound_block_view(mic_status, controls, meters);
  ImGui::PushID("top_bar_sound");
  ImGui::BeginGroup();
  sound_status_block(app, controls, meters, live, mic_status, compact);
  ImGui::EndGroup();
  ImGui::PopID();
  // An untouched copy is not written back, so drawing alone never sends controls.
  if (controls.debug_text() != before) set_audio_controls(audio, controls);
  // The meters are looked at every 80 ms; a frame only when what the block shows changed.
  if (app.host) {
    // The watch runs after this function has returned, so it holds its own share of the audio
    // object and a copy of the view.
    std::shared_ptr<Audio> sound = app.engine->audio();
    app.host->repaint()->watch("top_bar_sound", 0.080, now_s(), [sound, drawn] {
      return sound_block_view(*sound) != drawn;
    });
  }
}

}  // namespace vesperine
