/*
 * Turns raw audio state into what the sound controls show, and checks each rule with fixed inputs
 * and exact answers: levels become bar lengths and colours, switches become summaries and pill
 * states, a playlist position becomes a track to play. The pill tests go through two steps, first
 * a view made from status and switches, then the text for the width at hand. Only the write-back
 * test needs an Audio object; the others work on plain values. Every test builds its own data, so
 * they can run in any order.
 */
#include "ui_sound/sound_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesperine::test {
namespace {

TEST(SoundRules, MeterFill) {
  struct Case {
    float level;
    float fraction;
    MeterColor color;
  } cases[] = {
      {0.0f, 0.0f, MeterColor::Green},
      {0.0001f, 0.0f, MeterColor::Green},
      {1.0f, 1.0f, MeterColor::Red},
      {2.0f, 1.0f, MeterColor::Red},
      {0.5f, 0.8997f, MeterColor::Amber},   // about -6 dB
      {0.063f, 0.6f, MeterColor::Green},    // about -24 dB
      {0.25f, 0.7993f, MeterColor::Green},  // about -12.04 dB, not above -12
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, MeterColor::Green},
      {std::numeric_limits<float>::infinity(), 0.0f, MeterColor::Green},
  };
  // The bar is linear in decibels over a 60 dB range: 0.5 is about -6.02 dB, and 1 - 6.02/60 gives
  // 0.8997. 0.0001 is -80 dB, under the floor, so the bar is empty, and levels over 1 stop at a
  // full bar. NaN and infinity also give an empty green bar, so a bad sample cannot reach the
  // drawing code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const MeterFill fill = meter_fill(c.level);
    // The tolerance covers the rounded levels in the table, such as 0.063 for -24 dB.
    EXPECT_NEAR(fill.fraction, c.fraction, 0.002f);
    EXPECT_EQ(fill.color, c.color);
  }
}

TEST(SoundRules, OutputsSummary) {
  // Relies on the defaults of Controls: the microphone, both stream routes, both room routes and
  // the room output all start switched on.
  Controls c;
  EXPECT_EQ(outputs_summary(c), "Stream: mic, music and video \u00B7 Room: music and video");
  // Only the stream half changes, since the microphone is not among the room's sources.
  c.mic_on = false;
  EXPECT_EQ(outputs_summary(c), "Stream: music and video \u00B7 Room: music and video");
  c.music_stream = c.media_stream = false;
  c.monitor_on = false;
  EXPECT_EQ(outputs_summary(c), "Stream: nothing \u00B7 Room: off");
  // "off" and "nothing" are different answers: the first means the room output is switched off,
  // whatever its routes, the second that it is on with no source routed to it.
  c.monitor_on = true;
  c.music_room = c.media_room = false;
  EXPECT_EQ(outputs_summary(c), "Stream: nothing \u00B7 Room: nothing");
}

TEST(SoundRules, MusicSteps) {
  using A = MusicAction;
  struct Case {
    A action;
    std::optional<size_t> track;
    size_t tracks;
    std::optional<size_t> expected;
  } cases[] = {
      {A::Previous, std::nullopt, 3, 2},
      {A::Previous, 0, 3, 2},
      {A::Previous, 2, 3, 1},
      {A::Previous, 7, 3, 0},  // a track index beyond a playlist that shrank
      {A::Previous, std::nullopt, 0, 0},
      {A::Next, 2, 3, 3},      // play_music wraps it to 0
      {A::Next, std::nullopt, 3, 0},
      {A::Play, std::nullopt, 3, 0},
      {A::Play, 1, 3, 1},
      {A::Play, 1, 0, std::nullopt},  // nothing to play: the caller says so
      {A::FadeOut, 1, 3, std::nullopt},
  };
  // Previous wraps from the first track to the last, so 0 of 3 gives 2, but a stale index of 7
  // goes to 0. Next does not wrap here and may return one past the end. On an empty playlist
  // Previous still gives 0 while Play gives nothing, so callers cannot take a returned index as
  // valid without the track count.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    EXPECT_EQ(music_action_track(c.action, c.track, c.tracks), c.expected);
  }
}

TEST(SoundRules, PositionAndTrackName) {
  EXPECT_EQ(format_position(0), "00:00");
  // Fractions are cut off, not rounded: 187.9 counts as 187, which is 3 minutes and 7 seconds.
  EXPECT_EQ(format_position(187.9), "03:07");
  EXPECT_EQ(format_position(3600), "1:00:00");
  // 3909 is 3600 + 5 * 60 + 9. Hours appear only once there is one, and without a leading zero.
  EXPECT_EQ(format_position(3909), "1:05:09");
  EXPECT_EQ(format_position(-3), "00:00");
  EXPECT_EQ(music_track_name({"/m/a.mp3", "/m/b.mp3"}, 1), "b.mp3");
  // An index left over from a longer playlist reads as nothing playing instead of reaching past
  // the end.
  EXPECT_EQ(music_track_name({"/m/a.mp3"}, 4), "Nothing playing");
  EXPECT_EQ(music_track_name({"/m/a.mp3"}, std::nullopt), "Nothing playing");
}

// The pill says what the Microphone card says: its problem while it has one, whatever the
// switches; "off" only before it was started; "muted" when switched off the stream.
TEST(SoundRules, MicrophonePillFollowsTheCard) {
  const float loud = 0.1f, quiet = 0.001f;  // -20 dB and -60 dB
  const std::string no_mic = "Microphone problem: No microphone found";
  const std::string gone = "Microphone problem: USB Desk was disconnected. Plug it back in and press Try again";
  const std::string listening = "Listening: USB Desk";
  struct Case {
    std::string status;
    bool mic_on, break_mute;
    float level;
    PillState state;
    const char* text;
    const char* compact;
    const char* hover;
  } cases[] = {
      {no_mic, true, false, loud, PillState::Problem, "No microphone", "No mic",
       "No microphone was found. Plug one in or pick the input in Sound, then click to try again."},
      {no_mic, false, true, loud, PillState::Problem, "No microphone", "No mic", nullptr},
      {gone, true, false, loud, PillState::Problem, "Microphone problem", "Mic problem",
       "The microphone has a problem; the Sound tab says what. Click to try again."},
      {gone, false, false, quiet, PillState::Problem, "Microphone problem", "Mic problem", nullptr},
      {"Microphone off", true, false, quiet, PillState::Off, "Microphone off", "Mic off",
       "The microphone isn't listening. Click to start it."},
      {listening, true, true, loud, PillState::Muted, "Microphone muted", "Mic muted",
       "Muted for the break. It comes back when the break ends."},
      {listening, false, false, loud, PillState::Muted, "Microphone muted", "Mic muted",
       "Muted on the stream and recording. Click to unmute."},
      {listening, true, false, loud, PillState::On, "Microphone", "Mic", "On the stream and recording. Click to mute."},
      {listening, true, false, quiet, PillState::On, "Microphone", "Mic",
       "On the stream, but no sound is coming in. Check the mic or the input in Sound."},
  };
  // The order of precedence shows in the rows: a problem wins over both mutes, a mute wins over
  // the level, and the level matters only for an open microphone, where it changes the hover text
  // and not the state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status + (c.mic_on ? " on" : " switched off") + (c.break_mute ? " break" : ""));
    Controls controls;
    controls.mic_on = c.mic_on;
    controls.break_mute_mic = c.break_mute;
    const PillView view = mic_pill(c.status, controls, c.level);
    EXPECT_EQ(view.state, c.state);
    EXPECT_EQ(pill_text(view.name, view.short_name, view.state, false), c.text);
    // The last argument picks the compact wording, for when the bar is narrow.
    EXPECT_EQ(pill_text(view.name, view.short_name, view.state, true), c.compact);
    // A null hover marks a row that leaves that text unchecked; comparing a string with a null
    // pointer would be undefined.
    if (c.hover) EXPECT_EQ(view.hover, c.hover);
  }
  // The width is the text plus 20, but at least 60 when compact and 96 otherwise: 10 + 20 falls
  // below both minimums, while 120 + 20 gives 140.
  EXPECT_FLOAT_EQ(pill_width(10, true), 60);
  EXPECT_FLOAT_EQ(pill_width(10, false), 96);
  EXPECT_FLOAT_EQ(pill_width(120, false), 140);
}

TEST(SoundRules, MusicPillClick) {
  Controls c;
  c.music_stream = false;  // only video on: the pill is on, a click mutes both
  EXPECT_EQ(media_pill(c).state, PillState::On);
  // Set to differ from the other room route, so a click that wrote to the room routes would show
  // up at the end.
  c.music_room = false;
  media_pill_click(c);
  EXPECT_FALSE(c.music_stream);
  EXPECT_FALSE(c.media_stream);
  EXPECT_EQ(media_pill(c).state, PillState::Muted);
  // From fully muted, a click switches both routes on. The earlier mix is not remembered: music
  // was off before the first click and is on after the second.
  media_pill_click(c);
  EXPECT_TRUE(c.music_stream);
  EXPECT_TRUE(c.media_stream);
  EXPECT_FALSE(c.music_room);  // the room routes are never touched
  EXPECT_TRUE(c.media_room);
}

TEST(SoundRules, WriteBackKeepsTheBreakMute) {
  Audio audio(make_ffmpeg_path_handle());
  // This copy goes stale on purpose, like one held by a window while the break begins elsewhere.
  Controls copy = audio.controls();  // taken before the break started
  audio.edit_controls([](Controls& c) { c.break_mute_mic = true; });
  copy.master = 1.5f;
  // Writing back takes the edited volume from the copy but keeps the live break mute. A plain
  // overwrite would put the old false back and open the microphone in the middle of the break.
  set_audio_controls(audio, copy);
  EXPECT_TRUE(audio.controls().break_mute_mic);
  EXPECT_EQ(audio.controls().master, 1.5f);
  EXPECT_TRUE(status_is_listening("Listening: USB desk"));
  EXPECT_FALSE(status_is_listening("Microphone off"));
  EXPECT_FALSE(mic_is_listening(audio));  // "Microphone off" at start
  EXPECT_TRUE(is_mic_problem("Microphone problem: gone"));
}

// The top bar's sound block is drawn again only when what it shows differs: meters at rest
// (below the −60 dB floor, still decaying) or moving within the same look need no frame.
TEST(SoundRules, SoundBlockViewChangesOnlyWithWhatIsShown) {
  const Controls controls;
  Meters rest;
  const std::string listening = "Listening: USB Desk";
  // The reference look: default switches, a listening microphone and meters at zero. Each
  // comparison below changes one part of it.
  const SoundBlockView at_rest = sound_block_view(listening, controls, rest);
  Meters decaying;
  decaying.mic = 0.0008f;  // −62 dB: an empty bar
  decaying.music = 0.0002f;
  EXPECT_EQ(sound_block_view(listening, controls, decaying), at_rest);

  Meters speaking;
  speaking.mic = 0.1f;
  EXPECT_NE(sound_block_view(listening, controls, speaking), at_rest);
  Meters music;
  // The media meter is separate from the music one, and sound on it alone must also cause a
  // redraw.
  music.media = 0.1f;
  EXPECT_NE(sound_block_view(listening, controls, music), at_rest);
  // The meters are unchanged here, so comparing levels alone would leave the old microphone state
  // on screen.
  EXPECT_NE(sound_block_view("Microphone off", controls, rest), at_rest) << "the microphone stopped listening";
  EXPECT_NE(sound_block_view("Microphone problem: USB Desk was disconnected", controls, rest), at_rest);
  Controls muted = controls;
  muted.mic_on = false;
  EXPECT_NE(sound_block_view(listening, muted, rest), at_rest);
}

}  // namespace
}  // namespace vesperine::test
