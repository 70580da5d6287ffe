/*
 * Works out what the sound panels and the top bar show from meter levels, status texts and the
 * Controls switches. level_db is the base of both meter_fill and has_sound; mic_pill combines the
 * status prefix, the switches and the level, and sound_block_view gathers the results into one
 * value that can be compared. Of these functions only set_audio_controls changes the engine.
 */
#include "ui_sound/sound_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/background.h"
#include "util/wording.h"

namespace vesperine {

namespace {

constexpr float kSilence = 0.0001f;

std::string join(const std::vector<std::string>& items, std::string_view empty) {
  return items.empty() ? std::string(empty) : join_names(items);
}

}  // namespace

float level_db(float level) {
  // NaN fails every ordered comparison, so without the finite test it would reach the logarithm.
  // Levels just above the threshold pass and can give less than -60: 0.0002 is about -74.
  if (!std::isfinite(level) || level <= kSilence) return -60.0f;
  return 20.0f * std::log10(level);
}

MeterFill meter_fill(float level) {
  const float db = level_db(level);
  MeterFill fill;
  // Level 0.5 is about -6 dB, which fills 0.9 of the bar in amber. The clamp is needed at both
  // ends: 0.0002 gives about -74 dB and a level of 2 gives about +6.
  fill.fraction = std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f);
  fill.color = db > -3.0f ? MeterColor::Red : db > -12.0f ? MeterColor::Amber : MeterColor::Green;
  return fill;
}

// -50 dBFS is a level of about 0.0032, so the meter can show a sliver of green while this is still
// false.
bool has_sound(float level) { return std::isfinite(level) && level > kSilence && level_db(level) >= -50.0f; }

std::string outputs_summary(const Controls& c) {
  std::vector<std::string> stream;
  if (c.mic_on) stream.push_back("mic");
  if (c.music_stream) stream.push_back("music");
  if (c.media_stream) stream.push_back("video");
  std::string room = "off";
  if (c.monitor_on) {
    std::vector<std::string> list;
    if (c.music_room) list.push_back("music");
    if (c.media_room) list.push_back("video");
    room = join(list, "nothing");
  }
  return "Stream: " + join(stream, "nothing") + " \u00B7 Room: " + room;
}

std::optional<size_t> music_action_track(MusicAction action, std::optional<size_t> track, size_t playlist_size) {
  switch (action) {
    case MusicAction::FadeOut: return std::nullopt;
    case MusicAction::Play:
      if (playlist_size == 0) return std::nullopt;
      return track.value_or(0);
    // Left unwrapped: from index 2 of 3 tracks it returns 3.
    case MusicAction::Next: return track ? *track + 1 : 0;
    case MusicAction::Previous: {
      // At least 1, so an empty playlist causes no division by zero; Previous then returns 0.
      const size_t n = std::max<size_t>(playlist_size, 1);
      // Adding n before taking 1 away keeps the unsigned value from running below zero: track 0 of
      // 3 gives (3 + 0 - 1) % 3 = 2. The inner remainder brings an index past the end of the list
      // back into range.
      return track ? (n + *track % n - 1) % n : n - 1;
    }
  }
  return std::nullopt;
}

std::string format_position(double seconds) {
  // The fraction is cut off, not rounded, so 59.9 shows as 00:59. Negative, infinite and NaN
  // positions show as 00:00, and the finite test must come before the cast.
  const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  char text[32];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", m, s);
  }
  return text;
}

std::string music_track_name(const std::vector<std::string>& playlist, std::optional<size_t> track) {
  if (track && *track < playlist.size()) return file_display_name(playlist[*track]);
  return "Nothing playing";
}

bool is_mic_problem(std::string_view status) { return status.starts_with("Microphone problem"); }
bool is_speaker_problem(std::string_view status) { return status.starts_with("Speaker problem"); }

void set_audio_controls(Audio& audio, const Controls& controls) {
  audio.edit_controls([&](Controls& current) {
    // Read inside the edit, because the caller's copy may be older than a break that has just
    // begun or ended; writing back its flag would undo that change.
    const bool break_mute = current.break_mute_mic;
    current = controls;
    current.break_mute_mic = break_mute;
  });
}

bool status_is_listening(std::string_view status) { return status.starts_with("Listening"); }

bool mic_is_listening(const Audio& audio) { return status_is_listening(audio.mic_status()); }

SoundBlockView sound_block_view(const Audio& audio) {
  return sound_block_view(audio.mic_status(), audio.controls(), audio.meters());
}

SoundBlockView sound_block_view(std::string_view mic_status, const Controls& controls, const Meters& meters) {
  SoundBlockView view;
  view.mic_status = std::string(mic_status);
  view.controls = controls.debug_text();
  view.mic = meter_fill(meters.mic);
  view.media = meter_fill(std::max(meters.music, meters.media));
  view.mic_state = mic_pill(mic_status, controls, meters.mic).state;
  return view;
}

PillView mic_pill(std::string_view mic_status, const Controls& c, float level) {
  const auto mic = [](PillState state, std::string_view hover) {
    // PillView holds string views, so the hover text must outlive the pill; the calls below pass
    // literals.
    return PillView{state, hover, "Microphone", "Mic"};
  };
  // Tested before the listening check, because a problem status doesn't start with "Listening" and
  // would otherwise show as off.
  if (is_mic_problem(mic_status)) {
    if (mic_status.ends_with(kNoMicrophoneFound)) {
      return {PillState::Problem, "No microphone was found. Plug one in or pick the input in Sound, then click to try again.",
              "No microphone", "No mic"};
    }
    return {PillState::Problem, "The microphone has a problem; the Sound tab says what. Click to try again.",
            "Microphone problem", "Mic problem"};
  }
  if (!status_is_listening(mic_status)) return mic(PillState::Off, "The microphone isn't listening. Click to start it.");
  // Comes before mic_on, so when both mute the microphone the hover text names the break.
  if (c.break_mute_mic) return mic(PillState::Muted, "Muted for the break. It comes back when the break ends.");
  if (!c.mic_on) return mic(PillState::Muted, "Muted on the stream and recording. Click to unmute.");
  if (has_sound(level)) return mic(PillState::On, "On the stream and recording. Click to mute.");
  return mic(PillState::On, "On the stream, but no sound is coming in. Check the mic or the input in Sound.");
}

PillView media_pill(const Controls& c) {
  const auto media = [](PillState state, std::string_view hover) {
    return PillView{state, hover, "Music & video", "Media"};
  };
  if (c.music_stream || c.media_stream) {
    return media(PillState::On,
                 "Music and video sound go to the stream and recording. Click to mute them there (the room still "
                 "hears them).");
  }
  return media(PillState::Muted, "Music and video sound are muted on the stream and recording. Click to unmute.");
}

void media_pill_click(Controls& c) {
  // Worked out before either field is written. With only music on it is false and both go off,
  // matching media_pill, which shows On for either route.
  const bool on = !c.music_stream && !c.media_stream;
  c.music_stream = on;
  c.media_stream = on;
}

std::string pill_text(std::string_view name, std::string_view short_name, PillState state, bool compact) {
  std::string text(compact ? short_name : name);
  if (state == PillState::Muted) text += " muted";
  if (state == PillState::Off) text += " off";
  return text;
}

float pill_width(float text_width, bool compact) { return std::max(text_width + 20.0f, compact ? 60.0f : 96.0f); }

}  // namespace vesperine
