// The Sound tab and the top bar's sound block on a real App, drawn headless.
#include "ui_sound/sound_tab.h"

#include <gtest/gtest.h>

#include "audio/audio.h"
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

}  // namespace
}  // namespace vesperine::test
