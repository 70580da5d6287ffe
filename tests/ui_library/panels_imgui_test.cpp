// The library column, the slide editor and the Stream setup window drawn headless on a real
// (headless) App: every tab draws frame after frame, idle frames change nothing on air, the
// symbols the panels use are in the fonts.
#include <imgui.h>

#include "app/app.h"
#include "app/fonts.h"
#include "app/imgui_fixture.h"
#include "support/temp_dir.h"
#include "ui_library/library_column.h"
#include "ui_setup/setup_window.h"

namespace vesperine::test {
namespace {

class PanelsTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
  }
  // One frame with the column in a 372-point wide area and the setup window's body beside it.
  void frame(bool with_setup = false) {
    begin_frame();
    ImGui::BeginChild("library_panel", ImVec2(372, 900));
    library_column(*app);
    ImGui::EndChild();
    if (with_setup) {
      ImGui::SameLine();
      ImGui::BeginChild("setup_panel", ImVec2(640, 620));
      setup_window(*app);
      ImGui::EndChild();
    }
    end_frame();
  }
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(PanelsTest, EveryLibraryTabDrawsAndIdleFramesLeaveTheEngineAlone) {
  app->library.media = {{"/p/cross.png", MediaKind::Image}, {"/v/intro.mp4", MediaKind::Video},
                        {"/m/hymn.mp3", MediaKind::Audio}};
  app->library.playlist = {"/m/hymn.mp3"};
  app->search_hits = {0, 1, 999'999};  // a position past the Bible's end is skipped
  app->recent_references = {"John 3:16", "Ps 23"};
  app->selected_song = 0;
  for (LibraryTab tab : {LibraryTab::Bible, LibraryTab::Songs, LibraryTab::Media, LibraryTab::Breaks,
                         static_cast<LibraryTab>(7)}) {
    app->library_tab = tab;
    frame();  // first frame of a tab may lay out
    const uint64_t version = app->engine->version();
    const Deck deck = app->deck;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(app->engine->version(), version) << "tab " << static_cast<int>(tab);
    EXPECT_EQ(app->deck.slides, deck.slides);
    EXPECT_TRUE(app->toasts.empty());
  }
}

TEST_F(PanelsTest, EverySetupTabDrawsWithDestinationsInEveryCheckState) {
  app->setup_open = true;
  app->settings.destinations = {Destination{"youtube", "YouTube", "rtmp://a.rtmp.youtube.com/live2", "secret-key", true},
                                Destination{"nosuch", "Mine", "rtmp://host/app", "", false},
                                Destination{"facebook", "Facebook", "rtmps://x:443/rtmp/", "k", true}};
  app->destination_checks[0] = DestinationCheck{};
  app->destination_checks[1] = DestinationCheck{false, true, "Reached host in 3 ms"};
  app->destination_checks[2] = DestinationCheck{false, false, "Could not find x"};
  app->bible_status = "Added ABC with 100 verses";
  app->input_devices = {"default", "default", "USB mic"};  // names may repeat
  app->output_devices = {"pulse"};
  for (SetupTab tab : {SetupTab::WhereToStream, SetupTab::QualityFfmpeg, SetupTab::SoundScreens,
                       SetupTab::ChurchBible}) {
    app->setup_tab = tab;
    const Settings before = app->settings;
    for (int i = 0; i < 3; ++i) frame(true);
    EXPECT_EQ(app->settings, before) << "tab " << static_cast<int>(tab);
  }
}

TEST_F(PanelsTest, SlideEditorBodyOnlyTouchesItsCopyAndFlags) {
  SlideEditor editor{SlideEditorMode::EditItem, 0, Song{"Hymn", "", "a\n\nb", SlideKind::Media}};
  SlideEditorFlags flags;
  for (int i = 0; i < 3; ++i) {
    begin_frame();
    slide_editor_window(editor, flags);
    end_frame();
  }
  EXPECT_FALSE(flags.save);
  EXPECT_TRUE(flags.keep_open);
  EXPECT_FALSE(flags.remove);
  EXPECT_EQ(editor.item.kind, SlideKind::Media);  // shown as "Other" and kept
}

TEST_F(PanelsTest, TheSymbolsOfThePanelsAreInTheirFonts) {
  const char32_t symbols[] = {U'◀', U'▶', U'✕', U'↑', U'♪', U'·', U'–', U'✔', U'✖', U'…'};
  for (auto family : {ui::Family::Proportional, ui::Family::Semi}) {
    for (float size : {12.0f, 13.0f}) {
      for (char32_t c : symbols) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
        EXPECT_NE(ui::font(family, size)->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr);
      }
    }
  }
}

}  // namespace
}  // namespace vesperine::test
