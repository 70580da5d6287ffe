// Buttons of the Stream setup window pressed with the mouse on a headless App.
#include <imgui_internal.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "app/bible_loading.h"
#include "app/file_dialogs.h"
#include "ui_kit/click_fixture.h"
#include "ui_setup/setup_window.h"

namespace vesperine::test {
namespace {

class SetupClicks : public ClickFixture {
 protected:
  void SetUp() override {
    ClickFixture::SetUp();
    panel_width = 640;
    draw = [this] { setup_window(*app); };
  }
};

TEST_F(SetupClicks, PresetsAddNamedDestinationsAndKeysShowOneAtATime) {
  ASSERT_TRUE(click("YouTube"));
  ASSERT_TRUE(click("YouTube"));
  ASSERT_EQ(app->settings.destinations.size(), 2u);
  EXPECT_EQ(app->settings.destinations[1].name, "YouTube 2");
  ASSERT_TRUE(click("Show", 0));
  EXPECT_EQ(app->shown_key, 0u);
  ASSERT_TRUE(click("Show", 0));  // the second card's: the first now says "Hide"
  EXPECT_EQ(app->shown_key, 1u);
  ASSERT_TRUE(click("Hide"));
  EXPECT_FALSE(app->shown_key);
}

TEST_F(SetupClicks, ChangeOpensTheServerFieldWithTheSameAddress) {
  ASSERT_TRUE(click("YouTube"));
  const std::string server = app->settings.destinations[0].server;
  ASSERT_TRUE(click("Change"));
  EXPECT_EQ(app->settings.destinations[0].server, server + " ");
  frame();
  EXPECT_FALSE(std::any_of(log.items.begin(), log.items.end(), [](const auto& i) { return i.label == "Change"; }));
}

TEST_F(SetupClicks, CheckShowsCheckingAndRemoveForgetsChecksAndTheShownKey) {
  app->settings.destinations = {Destination{"custom", "A", "srt://a", "", true},
                                Destination{"custom", "B", "srt://b", "key", true}};
  ASSERT_TRUE(click("Check connection", 1));
  ASSERT_TRUE(app->destination_checks.count(1));
  const auto result = app->check_results.recv_for(std::chrono::seconds(10));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->first, 1u);
  app->destination_checks[1] = DestinationCheck{false, true, result->second.message};
  app->shown_key = 1;
  ASSERT_TRUE(click("Remove", 0));
  ASSERT_EQ(app->settings.destinations.size(), 1u);
  EXPECT_EQ(app->settings.destinations[0].name, "B");
  EXPECT_TRUE(app->destination_checks.empty());
  EXPECT_FALSE(app->shown_key);
}

// A check's result speaks of the address as it was: typing in the server or the key of that
// destination takes it away, and leaves the other cards' results.
TEST_F(SetupClicks, TypingInTheServerOrKeyClearsThatDestinationsCheckResult) {
  struct Case {
    const char* field;
    std::function<ImVec2()> point;  // inside the first card's field
  };
  const auto first_card = [this](const char* label) { return *find_item(label, 0); };
  const Case cases[] = {
      // The server row lies between the name row's buttons and the key row's Show.
      {"server", [&] { return ImVec2(first_card("Show").min.x - 30, (first_card("Remove").max.y + first_card("Show").min.y) / 2); }},
      {"key", [&] { return ImVec2(first_card("Show").min.x - 30, first_card("Show").min.y + 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    app->settings.destinations = {Destination{"custom", "A", "rtmp://127.0.0.1/live", "key-a", true},
                                  Destination{"custom", "B", "rtmp://127.0.0.1/live", "key-b", true}};
    for (size_t i : {0u, 1u}) app->destination_checks[i] = DestinationCheck{false, true, "Reached 127.0.0.1 in 0 ms"};
    frame();
    ASSERT_TRUE(find_item("Show", 0));
    click_at(c.point());
    EXPECT_TRUE(app->destination_checks.count(0)) << "a click alone changes nothing";
    ImGui::GetIO().AddInputCharacter('x');
    frame();
    EXPECT_FALSE(app->destination_checks.count(0));
    EXPECT_TRUE(app->destination_checks.count(1));
    const Destination& typed = app->settings.destinations[0];
    EXPECT_EQ(typed.server.find('x') != std::string::npos, std::string(c.field) == "server");
    EXPECT_EQ(typed.key.find('x') != std::string::npos, std::string(c.field) == "key");
    ImGui::ClearActiveID();  // leaves the field before the next case replaces the list
  }
}

TEST_F(SetupClicks, TabsAndTheDeviceListRequest) {
  ASSERT_TRUE(click("Church & Bible"));
  EXPECT_EQ(app->setup_tab, SetupTab::ChurchBible);
  ASSERT_TRUE(click("Sound & screens"));
  EXPECT_EQ(app->setup_tab, SetupTab::SoundScreens);
  EXPECT_TRUE(app->device_lists_rx.has_value());  // no names yet: a listing was asked for
}

// While the Bibles load at start no Bible file can be added: its code is made unique among the
// Bibles, and they are not all there yet (an added "eng-web_vpl" would take the built-in's "WEB").
TEST_F(SetupClicks, ABibleFileCanBeAddedOnceTheBiblesHaveLoaded) {
  app->setup_tab = SetupTab::ChurchBible;
  auto bibles = std::make_shared<std::vector<Bible>>(std::move(app->bibles));
  app->bibles.clear();
  std::promise<void> loaded;
  start_loading_bibles(
      *app, [bibles, done = loaded.get_future().share()] {
        done.wait();
        return std::move(*bibles);
      },
      {});
  EXPECT_TRUE(click("Add a Bible file (VPL .txt)…"));
  EXPECT_FALSE(file_dialog_open(*app)) << "a file chooser opened while the Bibles were loading";
  loaded.set_value();
  wait_for_bibles(*app);
  ASSERT_TRUE(click("Add a Bible file (VPL .txt)…"));
  EXPECT_TRUE(file_dialog_open(*app));
}

}  // namespace
}  // namespace vesperine::test
