// The shared sound state's own operations, without its threads.
#include "audio/audio.h"

#include <gtest/gtest.h>

#include <set>

#include "audio/mixer.h"

namespace vesperine {
namespace {

// Float fields print with a decimal part even when whole, so 1.0 must not shorten to 1; the order
// and spelling are compared as one exact string.
TEST(Controls, DebugTextListsEveryFieldInOrder) {
  EXPECT_EQ(Controls{}.debug_text(),
            "Controls { mic_on: true, mic_gain: 1.0, music_gain: 0.7, media_gain: 0.9, "
            "master: 1.0, monitor_on: true, break_mute_mic: false, music_stream: true, "
            "media_stream: true, music_room: true, media_room: true, room_gain: 1.0 }");
  // One edit per field, each moving it off its default. The music gain moves only from 0.7 to
  // 0.70001, so text rounded to a few digits would fail here.
  void (*edits[])(Controls&) = {
      [](Controls& c) { c.mic_on = false; },       [](Controls& c) { c.mic_gain = 1.5f; },
      [](Controls& c) { c.music_gain = 0.70001f; }, [](Controls& c) { c.media_gain = 0.0f; },
      [](Controls& c) { c.master = 2.0f; },        [](Controls& c) { c.monitor_on = false; },
      [](Controls& c) { c.break_mute_mic = true; }, [](Controls& c) { c.music_stream = false; },
      [](Controls& c) { c.media_stream = false; }, [](Controls& c) { c.music_room = false; },
      [](Controls& c) { c.media_room = false; },   [](Controls& c) { c.room_gain = 0.5f; },
  };
  // Starts with the default text, so an edit that left the text unchanged would collapse into it:
  // 12 edits plus the default make 13 distinct texts.
  std::set<std::string> texts = {Controls{}.debug_text()};
  for (auto edit : edits) {
    Controls c;
    edit(c);
    texts.insert(c.debug_text());
  }
  EXPECT_EQ(texts.size(), 13u) << "every single field shows in the text";
}

// Audio::start is not called, so these are the values an Audio holds before any device or mixer
// has touched it.
TEST(Audio, FreshState) {
  Audio audio(make_ffmpeg_path_handle());
  EXPECT_EQ(audio.mic_status(), "Microphone off");
  EXPECT_EQ(audio.speaker_status(), "Speakers not started");
  EXPECT_EQ(audio.controls().debug_text(), Controls{}.debug_text());
  EXPECT_EQ(audio.meters().stream, 0.0f);
  EXPECT_FALSE(audio.is_playing("music"));
  EXPECT_FALSE(audio.position_secs("music"));
  EXPECT_TRUE(audio.take_finished().empty());
  audio.edit_controls([](Controls& c) { c.break_mute_mic = true; });
  EXPECT_TRUE(audio.controls().break_mute_mic);
}

// How many frames a fade from gain 1.0 takes, counted by the mixer.
int frames_to_silence(float seconds, float earlier_fade = -1) {
  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle());
  auto [tx, rx] = bounded_channel<DecodedBlock>(kDecodedBlockCapacity);
  SoundSource s;
  s.rx = std::move(rx);
  s.gain = 1.0f;
  audio->insert_source("music", std::move(s));
  // A negative earlier_fade means no earlier fade; zero would be a real, immediate one.
  if (earlier_fade >= 0) audio->fade_out("music", earlier_fade);
  audio->fade_out("music", seconds);
  audio->fade_out("other", seconds);  // no such sound: nothing happens
  Mixer mixer(audio);
  int frames = 0;
  // The limit of 480000 frames, 10 s of sound, ends the loop if the fade never removes the source.
  while (audio->position_secs("music") && frames < 480000) {
    (void)tx.try_send(DecodedBlock(kBlockSamples, 0.1f));
    mixer.make_block();
    frames += 480;
  }
  // The sender stays open to the end, so the source goes by its fade and not by running out; a
  // faded sound is not reported as finished.
  EXPECT_TRUE(audio->take_finished().empty());
  return frames;
}

// Lengths are seconds times 48000, counted in whole blocks of 480 frames: 0.1 s gives 4800. Zero
// and negative lengths still take one block.
TEST(Audio, FadeOutLengths) {
  EXPECT_EQ(frames_to_silence(0.0f), 480);
  EXPECT_EQ(frames_to_silence(-3.0f), 480);
  EXPECT_EQ(frames_to_silence(0.1f), 4800);
  EXPECT_EQ(frames_to_silence(0.1f, 5.0f), 4800) << "a new fade replaces the step";
  EXPECT_EQ(frames_to_silence(2.0f), 96000);
}

TEST(Audio, UnsubscribeRemovesEveryEntryOfTheId) {
  Audio audio(make_ffmpeg_path_handle());
  auto [tx, rx] = bounded_channel<AudioBlock>(kAudioSinkCapacity);
  AudioSink a;
  a.tx = tx;
  a.id = 3;
  AudioSink b = a;
  audio.subscribe(std::move(a));
  audio.subscribe(std::move(b));
  // Drops the test's own sender. From here only the two subscribed entries hold the channel open,
  // so senders_gone turns true only once both are removed.
  tx.reset();
  audio.unsubscribe(99);
  EXPECT_EQ(audio.sink_backlog(3), 0u);
  EXPECT_FALSE(rx.senders_gone());
  audio.unsubscribe(3);
  // An unknown id gives no value, which differs from the 0 of a subscribed sink that owes nothing.
  EXPECT_FALSE(audio.sink_backlog(3));
  EXPECT_TRUE(rx.senders_gone()) << "the encoder's reader sees its channel close";
}

}  // namespace
}  // namespace vesperine
