// The main window's panels while a file chooser is open: a press on a floating window (the
// Stream setup window) does nothing until the chooser returns.
#include "app/main_panels.h"

#include "ui_kit/click_fixture.h"

namespace vesperine::test {
namespace {

class MainPanels : public ClickFixture {
 protected:
  void SetUp() override {
    ClickFixture::SetUp();
    draw = [this] { draw_main_window_panels(*app); };
  }
};

TEST_F(MainPanels, AFloatingWindowWaitsForAnOpenFileChooser) {
  app->setup_open = true;
  app->settings.destinations.clear();
  app->file_dialog = PendingDialog{DialogPurpose::BreakMusic, FileDialog::open({"/bin/sleep", "30"})};
  ASSERT_TRUE(click("YouTube"));
  EXPECT_TRUE(app->settings.destinations.empty()) << "the setup window acted while the chooser was open";

  app->file_dialog.reset();  // the chooser returned
  ASSERT_TRUE(click("YouTube"));
  EXPECT_EQ(app->settings.destinations.size(), 1u);
}

}  // namespace
}  // namespace vesperine::test
