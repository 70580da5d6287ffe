// The Sound tab and the top bar's sound block on a real App, drawn headless.
#include "ui_sound/sound_tab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/audio.h"
#include "support/sound_env.h"
#include "support/stale_jack_lock.h"
#include "ui_kit/panel_fixture.h"
#include "ui_sound/sound_rules.h"
#include "ui_sound/top_bar_sound.h"

namespace vesperine::test {
namespace {

class SoundTabTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    app->input_devices = {"USB desk"};  // no device listing from the tab
    // A write-back copies monitor_on into the settings: a mismatch shows any write.
    app->settings.monitor_in_room = false;
  }
  std::function<void()> tab() {
    return [this] { sound_tab(*app); };
  }
  Audio& audio() { return *app->engine->audio(); }
};

TEST_F(SoundTabTest, UntouchedCardsWriteNothing) {
  move_away();
  for (const char* title : {"Microphone", "Music", "Outputs"}) {
    SCOPED_TRACE(title);
    app->open_cards[RightTab::Sound] = title;
    frame(tab());
    frame(tab());
    EXPECT_FALSE(app->settings.monitor_in_room);
  }
  frame([this] { top_bar_sound(*app, false); });
  EXPECT_FALSE(app->settings.monitor_in_room);
}

TEST_F(SoundTabTest, MuteButtonWritesTheControlsOnceAndKeepsTheBreakMute) {
  app->open_cards[RightTab::Sound] = "Outputs";
  frame(tab());
  audio().edit_controls([](Controls& c) { c.break_mute_mic = true; });
  click("control:Microphone", tab());
  EXPECT_FALSE(audio().controls().mic_on);
  EXPECT_TRUE(audio().controls().break_mute_mic);
  EXPECT_TRUE(app->settings.monitor_in_room);
}

TEST_F(SoundTabTest, PlayWithAnEmptyPlaylistSaysWhatToDo) {
  app->library.playlist.clear();
  app->open_cards[RightTab::Sound] = "Music";
  frame(tab());
  click("control:Music", tab());
  ASSERT_FALSE(app->toasts.empty());
  EXPECT_EQ(app->toasts.back().text, "Add music in Media or Breaks & ads first");
  EXPECT_FALSE(app->music_track);
}

TEST_F(SoundTabTest, DeviceListingIsBoundedWithoutDevices) {
  app->input_devices.clear();
  app->output_devices.clear();
  EXPECT_TRUE(should_list_devices(*app, 100.0));  // never asked
  app->auto_device_list_at = 100.0;
  EXPECT_FALSE(should_list_devices(*app, 110.0));
  EXPECT_TRUE(should_list_devices(*app, 131.0));
  app->output_devices = {"Speakers"};
  EXPECT_FALSE(should_list_devices(*app, 500.0));
  app->output_devices.clear();
  app->device_lists_rx = unbounded_channel<DeviceLists>().second;  // one is running
  EXPECT_FALSE(should_list_devices(*app, 500.0));
}

template <class Pred>
bool wait_until(double limit_s, Pred pred) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A machine without a sound server whose sound libraries never answer (a JACK lock left held):
// each card says so in words with a Try again, which brings the devices back once the sound
// system answers again (this machine has none, a normal state of its own).
TEST_F(SoundTabTest, StaleJackLockIsToldOnTheCardsAndTryAgainRecovers) {
  ScopedEnv env;
  isolate_sound(env, dir);
  make_portaudio_layer()->look_again();  // one an earlier test of this program started starts anew
  StaleJackLock lock;
  ASSERT_TRUE(lock.in_place()) << lock.problem();
  Audio::start(app->engine->audio(), std::nullopt);
  audio().set_mic_device("");
  const std::string mic = "Microphone problem: The computer's sound system did not answer. Press Try again";
  const std::string speakers = "Speaker problem: The computer's sound system did not answer. Press Try again";
  EXPECT_TRUE(wait_until(30, [&] { return audio().mic_status() == mic && audio().speaker_status() == speakers; }))
      << audio().mic_status() << " / " << audio().speaker_status();

  app->open_cards[RightTab::Sound] = "Microphone";
  frame(tab());
  EXPECT_TRUE(has_item("mic_status:" + mic));
  EXPECT_TRUE(has_item("mic_try_again"));
  app->open_cards[RightTab::Sound] = "Outputs";
  frame(tab());
  EXPECT_TRUE(has_item("speaker_status:" + speakers));
  ASSERT_TRUE(has_item("speaker_try_again"));

  lock.clear();
  click("speaker_try_again", tab());
  EXPECT_TRUE(wait_until(30, [&] { return audio().speaker_status() != speakers; })) << audio().speaker_status();
  EXPECT_TRUE(audio().speaker_status() == "Speaker problem: No speakers found" ||
              audio().speaker_status().starts_with("Room sound: "))
      << audio().speaker_status();
  app->open_cards[RightTab::Sound] = "Microphone";
  frame(tab());
  click("mic_try_again", tab());
  EXPECT_TRUE(wait_until(30, [&] { return audio().mic_status() != mic; })) << audio().mic_status();
  EXPECT_TRUE(audio().mic_status() == "Microphone problem: No microphone found" ||
              audio().mic_status().starts_with("Listening: "))
      << audio().mic_status();
  EXPECT_TRUE(audio().stop_devices(10.0));
}

}  // namespace
}  // namespace vesperine::test
