// The rules of the sound panels that need no window: meters, summaries, music steps, the
// top bar's pill states, and the write-back of the operator's mixer switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audio/audio.h"

namespace vesperine {

// ---- Level meters ----
enum class MeterColor : uint8_t { Green, Amber, Red };
struct MeterFill {
  float fraction = 0;  // of the meter's width, 0..1
  MeterColor color = MeterColor::Green;
  friend bool operator==(const MeterFill&, const MeterFill&) = default;
};
// −60 dBFS empty to 0 dBFS full; amber above −12, red above −3. Silence (≤ 0.0001) or a
// non-finite level is an empty green bar.
MeterFill meter_fill(float level);
// The level in dBFS, −60 for silence.
float level_db(float level);
// The microphone sends sound worth the name: above 0.0001 and at least −50 dBFS.
bool has_sound(float level);

// ---- Sound tab ----
// "Stream: mic, music, video · Room: music, video" (lists "nothing", room "off").
std::string outputs_summary(const Controls& controls);
// What the music buttons ask for.
enum class MusicAction : int8_t { Previous = -1, FadeOut = 0, Play = 1, Next = 2 };
// The track index play_music gets for Previous, Play or Next (play_music wraps it); none for
// Play with an empty playlist and for FadeOut.
std::optional<size_t> music_action_track(MusicAction action, std::optional<size_t> track, size_t playlist_size);
// Whole seconds as "03:07", or "1:05:09" from an hour.
std::string format_position(double seconds);
// The track name of the Music card: the current track's file name, or "Nothing playing".
std::string music_track_name(const std::vector<std::string>& playlist, std::optional<size_t> track);
// The microphone's status shows as a problem (amber, with "Try again").
bool is_mic_problem(std::string_view status);
// The speakers' status shows a problem (with its own "Try again").
bool is_speaker_problem(std::string_view status);

// Writes every field of `controls` except break_mute_mic, which stays as the break set it.
void set_audio_controls(Audio& audio, const Controls& controls);
// The microphone's status text starts with "Listening".
bool mic_is_listening(const Audio& audio);
bool status_is_listening(std::string_view status);

// ---- Top bar ----
// Problem: the pill's name itself says what is wrong, in the amber of the card's problem text.
enum class PillState : uint8_t { On = 0, Muted = 1, Off = 2, Problem = 3 };
struct PillView {
  PillState state = PillState::On;
  std::string_view hover;
  std::string_view name;
  std::string_view short_name;  // in the compact bar
};
// The microphone pill follows the card: its problem when the status shows one ("No
// microphone", "Microphone problem"), "off" only while it was never started, "muted" when the
// operator or the break switched it off the stream.
PillView mic_pill(std::string_view mic_status, const Controls& controls, float level);
PillView media_pill(const Controls& controls);
// Everything the top bar's sound block shows of the sound engine: the block needs a new frame
// only when this differs from what it drew (meters at rest need none).
struct SoundBlockView {
  std::string mic_status;
  std::string controls;  // Controls::debug_text
  MeterFill mic;
  MeterFill media;
  PillState mic_state = PillState::On;
  friend bool operator==(const SoundBlockView&, const SoundBlockView&) = default;
};
SoundBlockView sound_block_view(std::string_view mic_status, const Controls& controls, const Meters& meters);
SoundBlockView sound_block_view(const Audio& audio);
// A click on the music pill: both stream routes on when both were off, else both off.
void media_pill_click(Controls& controls);
// "Microphone", "Microphone muted", "Mic off" and so on; a problem's name stands alone.
std::string pill_text(std::string_view name, std::string_view short_name, PillState state, bool compact);
// At least 96 points wide (60 compact), and wide enough for the text with 10 on each side.
float pill_width(float text_width, bool compact);

}  // namespace vesperine
