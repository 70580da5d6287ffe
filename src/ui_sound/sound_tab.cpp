// The Sound tab: microphone, break music and where each sound goes, editing a copy of the
// mixer's switches and writing it back once a frame when it changed.
#include "ui_sound/sound_tab.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "audio/audio.h"
#include "ui_kit/cards.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_sound/sound_rules.h"
#include "ui_sound/sound_widgets.h"
#include "util/time.h"
#include "util/wording.h"

namespace vesperine {

namespace {

// With no sound device at all both lists stay empty; asking again every frame would list the
// devices without end, so the tab asks by itself at most this often ("↻" asks at once).
constexpr double kAutoListSeconds = 30.0;
constexpr float kRowText = 13.0f;
const ImU32 kGreen = ui::rgb(61, 214, 140);

// What the cards asked for in this frame, carried out after the card that asked.
struct SoundRequests {
  // An empty string here is a real choice, the default device; no value means that nothing was
  // chosen in this frame.
  std::optional<std::string> new_mic;
  bool retry_mic = false;
  bool retry_speakers = false;
  bool rescan = false;
  std::optional<std::string> new_speaker;
  std::optional<MusicAction> music;
};

// Measured from the cursor, so the result shrinks once something has been placed on the row.
float full_width() { return ImGui::GetContentRegionAvail().x; }

// A combo over device names with the default device first (the empty name). Returns the
// chosen name when it differs from `current`.
std::optional<std::string> device_combo(const char* id, float width, const std::string& current,
                                        const char* default_label, const std::vector<std::string>& names) {
  // The floor keeps the width positive in a narrow panel, because ImGui reads a negative item
  // width as a distance from the right edge.
  ImGui::SetNextItemWidth(std::max(width, 60.0f));
  // A saved device that is no longer in the list still shows by its name.
  const std::string preview = current.empty() ? std::string(default_label) : current;
  if (!ImGui::BeginCombo(id, preview.c_str())) return std::nullopt;
  std::optional<std::string> chosen;
  // Device rows use their index from 0 up as ID, so -1 can't collide with one of them.
  ImGui::PushID(-1);
  // Choosing the entry already in use returns nothing, so the caller doesn't set the same device
  // again.
  if (ui::text_selectable(default_label, current.empty()) && !current.empty()) chosen = std::string();
  ImGui::PopID();
  for (size_t i = 0; i < names.size(); ++i) {
    // The index, not the name, is the ID, so two devices with the same name remain separate rows.
    ImGui::PushID(static_cast<int>(i));
    if (ui::text_selectable(names[i], names[i] == current) && names[i] != current) chosen = names[i];
    ImGui::PopID();
  }
  ImGui::EndCombo();
  return chosen;
}

void volume_row(float& value, float maximum) {
  // This ID is the same on each call, so a caller that draws several volume rows must wrap each in
  // an ID of its own, as output_row and outputs_card do.
  ImGui::PushID("volume");
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Volume");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(std::max(full_width() - 8.0f, 60.0f));
  ui::guarded_slider("##volume", value, 0.0f, maximum, "%.2f");
  ImGui::PopID();
}

bool routing_chip(bool selected, std::string_view text, const std::string& hover) {
  const bool clicked = ui::chip_button(selected, text);
  ui::hover_text(hover);
  return clicked;
}

// A null room means the sound has no room route; the chip is then drawn disabled instead of left
// out, so the rows keep the same shape.
void routing_chips(const std::string& description, bool& stream, bool* room) {
  if (routing_chip(stream, "Stream", "Send " + description + " to the stream and recording")) stream = !stream;
  ImGui::SameLine();
  if (room) {
    if (routing_chip(*room, "Room", "Play " + description + " on the room speakers")) *room = !*room;
  } else {
    ImGui::BeginDisabled();
    ui::chip_button(false, "Room");
    ImGui::EndDisabled();
    ui::hover_text("The microphone never plays in the room, so it can't feed back through the speakers");
  }
}

void output_row(std::string_view name, float& volume, bool& stream, bool* room, float level, float maximum,
                const std::string& description) {
  const std::string id(name);
  ImGui::PushID(id.c_str());
  // The right edge is taken before the label moves the cursor; afterwards full_width would measure
  // from a different place.
  const float right = ImGui::GetCursorScreenPos().x + full_width();
  ImGui::AlignTextToFramePadding();
  ui::text_label(ui::Family::Semi, kRowText, ui::colors::light, name);
  ImGui::SameLine();
  const float chips = ui::chip_button_size("Stream").x + ImGui::GetStyle().ItemSpacing.x + ui::chip_button_size("Room").x;
  // Pushes the chips to the right edge but never back over the name: with the edge at 300 and
  // chips 120 wide they start at 180, or at 200 if the name ends there.
  ImGui::SetCursorScreenPos(ImVec2(std::max(ImGui::GetCursorScreenPos().x, right - chips), ImGui::GetCursorScreenPos().y));
  routing_chips(description, stream, room);
  ui::level_meter(level, full_width());
  volume_row(volume, maximum);
  ui::vspace(4.0f);
  ImGui::PopID();
}

// Gives the button's width together with a function that draws it, measured and drawn with the
// same text and minimum size so the two agree. The function keeps a reference to mic_on, so it
// must run while the caller's Controls still exists.
RightControl mic_on_control(bool& mic_on) {
  const std::string_view text = mic_on ? "ON" : "MUTED";
  const ImVec2 min(64, 26);
  return {ui::fill_button_size(text, ui::Family::Bold, 12.5f, min).x, [&mic_on, text, min] {
            // Both looks share the ID "##mic_on", so the button remains the same item for ImGui
            // when its text and color change.
            const bool clicked = mic_on ? ui::fill_button("##mic_on", text, ui::Family::Bold, 12.5f, kGreen,
                                                          ui::colors::dark, min, 6.0f)
                                        : ui::fill_button("##mic_on", text, ui::Family::Bold, 12.5f,
                                                          ui::colors::live_red, ui::rgb(255, 255, 255), min, 6.0f);
            ui::hover_text("On or muted on the stream and recording");
            if (clicked) mic_on = !mic_on;
          }};
}

// The drawing function writes through the reference to action, so that optional must outlive it.
// Without a click action is left alone, and an empty one still means that nothing was asked.
RightControl music_play_control(bool playing, std::optional<MusicAction>& action) {
  const std::string_view text = playing ? "\u25A0 Fade out" : "\u25B6 Play";
  return {ui::text_button_size(text).x, [playing, text, &action] {
            // The text changes by itself when the music ends.
            if (ui::text_button({text, "music_play"})) action = playing ? MusicAction::FadeOut : MusicAction::Play;
          }};
}

bool microphone_card(App& app, Controls& controls, const Meters& meters, const std::string& status,
                     bool listening, bool open, SoundRequests& requests) {
  // The break replaces even a problem status in the header; the open card shows the status itself
  // further down.
  const std::string summary = controls.break_mute_mic ? "Muted on the stream for the break" : status;
  const bool clicked = card_header(open, "Microphone", std::nullopt, summary, mic_on_control(controls.mic_on));
  ui::level_meter(meters.mic, full_width());
  // The header with its mute button and the meter are drawn for a closed card too; what follows
  // belongs to the open card.
  if (!open) return clicked;
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Input");
  ImGui::SameLine();
  if (auto chosen = device_combo("##mic_input", full_width() - 70.0f, app.settings.mic_device,
                                 "Computer's default input", app.input_devices)) {
    // Only noted here. sound_tab changes the device after the card is drawn, so the whole card
    // shows the status read at the start of the frame.
    requests.new_mic = std::move(chosen);
  }
  ImGui::SameLine();
  if (ui::icon_button("##rescan", ui::ButtonIcon::Refresh)) requests.rescan = true;
  ui::hover_text("Look for inputs again, for example after plugging in a USB mixer");
  ui::wrapped_hint(
      "Pick the sound desk, USB mixer or microphone that carries the service sound. It goes to the stream and "
      "recording only, never to the room speakers.");
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Level");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ui::kSliderWidth);
  ui::guarded_slider("##mic_gain", controls.mic_gain, 0.0f, 3.0f, "%.2f");
  const bool problem = is_mic_problem(status);
  ImGui::AlignTextToFramePadding();
  ui::wrapped_label(ui::Family::Proportional, 12.0f, problem ? ui::colors::gold : ui::colors::muted, status);
  ui::record_item("mic_status:", status);
  // Also offered without a problem text, for example when the microphone was never started, since
  // that status doesn't begin with "Listening".
  if (problem || !listening) {
    if (ui::text_button({"Try again", "mic_try_again"})) requests.retry_mic = true;
    ui::record_item("mic_try_again");
  }
  // Silence is worth a hint only while the microphone listens; otherwise the status and "Try
  // again" already tell the user what to do.
  if (listening && !has_sound(meters.mic)) {
    ui::wrapped_hint("No sound is coming in. Check the cable or volume on the desk, or pick another input.");
  }
  if (controls.break_mute_mic) {
    ui::text_label(ui::Family::Proportional, 12.0f, ui::colors::gold, "Muted on the stream for the break");
  }
  return clicked;
}

bool music_card(App& app, const Meters& meters, bool playing, std::optional<double> position, bool open,
                SoundRequests& requests) {
  const size_t tracks = app.library.playlist.size();
  const std::string name = music_track_name(app.library.playlist, app.music_track);
  const std::string count = count_of(tracks, "track", "tracks") + " in the music list";
  const std::string summary = playing ? "\u266A " + name : count;
  // The header's control writes to requests.music before the early return below, so a request from
  // a closed card is kept as well.
  const bool clicked = card_header(open, "Music", std::nullopt, summary, music_play_control(playing, requests.music));
  ui::level_meter(meters.music, full_width());
  if (!open) return clicked;
  ui::text_label(ui::Family::Proportional, 13.0f, ui::colors::light, playing ? "\u266A " + name : name);
  if (position) ui::muted_label(format_position(*position));
  if (ui::icon_button("##previous", ui::ButtonIcon::Previous)) requests.music = MusicAction::Previous;
  ui::hover_text("Previous track");
  ImGui::SameLine();
  if (ui::icon_button("##next", ui::ButtonIcon::Next)) requests.music = MusicAction::Next;
  ui::hover_text("Next track");
  ui::wrapped_hint(count + ". Volume and where it plays are in Outputs.");
  return clicked;
}

void room_output_row(App& app, Controls& controls, SoundRequests& requests) {
  // The switch edits this frame's Controls copy and is written back with it, whereas the device is
  // an app setting and goes through requests.
  ui::check_box("On", &controls.monitor_on);
  ImGui::SameLine();
  if (auto chosen = device_combo("##room_out", full_width() - 12.0f, app.settings.output_device,
                                 "Computer's default speakers", app.output_devices)) {
    requests.new_speaker = std::move(chosen);
  }
}

bool outputs_card(App& app, Controls& c, const Meters& meters, const std::string& speaker_status, bool open,
                  SoundRequests& requests) {
  const bool clicked = card_header(open, "Outputs", std::nullopt, outputs_summary(c), no_header_control());
  ui::level_meter(meters.stream, full_width());
  if (!open) return clicked;
  ui::section_label("Sounds");
  // Uses the same mic_gain and mic_on as the Microphone card, in the same copy, so either card can
  // change them and one write-back covers both.
  output_row("Microphone", c.mic_gain, c.mic_on, nullptr, meters.mic, 3.0f, "the microphone");
  output_row("Music", c.music_gain, c.music_stream, &c.music_room, meters.music, 1.5f, "break music");
  output_row("Video sound", c.media_gain, c.media_stream, &c.media_room, meters.media, 1.5f, "video sound");
  ui::vspace(6.0f);
  ui::section_label("Stream & recording");
  ui::level_meter(meters.stream, full_width());
  // Keeps the master slider's ID apart from that of the room slider below, as volume_row uses a
  // fixed one.
  ImGui::PushID("master");
  volume_row(c.master, 2.0f);
  ImGui::PopID();
  ui::vspace(6.0f);
  ui::section_label("Room speakers");
  room_output_row(app, c, requests);
  ui::level_meter(meters.room, full_width());
  ImGui::PushID("room");
  volume_row(c.room_gain, 1.5f);
  ImGui::PopID();
  ui::wrapped_hint(speaker_status);
  ui::record_item("speaker_status:", speaker_status);
  // The speakers' own way back from a problem, as the microphone has one.
  if (is_speaker_problem(speaker_status)) {
    if (ui::text_button({"Try again", "speaker_try_again"})) requests.retry_speakers = true;
    ui::record_item("speaker_try_again");
  }
  return clicked;
}

void run_music_action(App& app, MusicAction action) {
  // Handled before music_action_track, which returns no track for FadeOut and would lead to the
  // "Add music" message.
  if (action == MusicAction::FadeOut) {
    app.engine->audio()->fade_out("music", 2.0f);
    return;
  }
  const auto track = music_action_track(action, app.music_track, app.library.playlist.size());
  // Reached by Play with an empty playlist; Next and Previous get an index even then and go on to
  // play_music.
  if (!track) {
    push_toast(app, "Add music in Media or Breaks & ads first", true);
    return;
  }
  play_music(app, *track);
}

}  // namespace

// True when both lists are empty, no request is pending and more than 30 seconds have passed since
// the last automatic one: after a request at 100, a call at 130 is still too early.
bool should_list_devices(const App& app, double now) {
  return app.input_devices.empty() && app.output_devices.empty() && !app.device_lists_rx &&
         now - app.auto_device_list_at > kAutoListSeconds;
}

// Runs one frame in a fixed order: read the engine's state once, draw each card from those copies,
// carry out what the card asked for, and write the switches back after the last card. A request
// therefore shows in its own card from the next frame.
void sound_tab(App& app) {
  Audio& audio = *app.engine->audio();
  if (const double now = now_s(); should_list_devices(app, now)) {
    // Stamped before the worker starts, so an answer with no devices also waits out the interval.
    app.auto_device_list_at = now;
    start_device_list_worker(app);
  }
  const Meters meters = audio.meters();
  Controls controls = audio.controls();
  // The text is the only test for a change at the end of the frame, so a switch missing from
  // debug_text would not be written back when it alone changed.
  const std::string before = controls.debug_text();
  const std::string mic_status = audio.mic_status();
  const bool listening = status_is_listening(mic_status);
  const bool playing = audio.is_playing("music");
  const std::optional<double> position = audio.position_secs("music");
  SoundRequests requests;
  CardStack cards(app.open_cards, RightTab::Sound);

  cards.card("Microphone", [&](bool open) {
    return microphone_card(app, controls, meters, mic_status, listening, open, requests);
  });
  if (requests.new_mic) {
    app.settings.mic_device = *requests.new_mic;
    audio.set_mic_device(*requests.new_mic);
    app.mic_started = true;
  }
  if (requests.retry_mic) {
    // Comes after the new_mic step, so it uses the device just stored; setting the same device
    // again is how a retry is made.
    audio.set_mic_device(app.settings.mic_device);
    app.mic_started = true;
    // A sound system that did not answer left both lists empty; they come back with it.
    if (app.input_devices.empty() && app.output_devices.empty()) start_device_list_worker(app);
  }
  if (requests.rescan) start_device_list_worker(app);

  cards.card("Music", [&](bool open) { return music_card(app, meters, playing, position, open, requests); });
  if (requests.music) run_music_action(app, *requests.music);

  cards.card("Outputs", [&](bool open) {
    return outputs_card(app, controls, meters, audio.speaker_status(), open, requests);
  });
  // Stored first, so the block below serves a new choice and a retry alike by setting whatever
  // device the settings now name.
  if (requests.new_speaker) app.settings.output_device = *requests.new_speaker;
  if (requests.new_speaker || requests.retry_speakers) {
    if (app.settings.output_device.empty()) {
      // The default speakers are passed as no value, unlike the microphone, whose setter gets the
      // empty name as it is.
      audio.set_speaker_device(std::nullopt);
    } else {
      audio.set_speaker_device(app.settings.output_device);
    }
  }
  cards.finish();

  // Compared once after all cards, so several edits in a frame make one write. A frame without
  // edits writes nothing and so can't put this older copy over newer switches.
  if (controls.debug_text() != before) {
    set_audio_controls(audio, controls);
    app.settings.monitor_in_room = controls.monitor_on;
  }
  // Asks for another frame in 60 ms, about 16 a second, so the meters and the track position keep
  // moving without any input.
  if (app.host) app.host->repaint()->request_after(0.060, now_s());
}

}  // namespace vesperine
