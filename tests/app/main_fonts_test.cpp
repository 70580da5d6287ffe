// The main window's fonts baked in two steps: the first frames' fonts, then all of them.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <thread>

#include "app/fonts.h"

namespace vesperine::test {
namespace {

using ui::Family;

constexpr Family kFamilies[] = {Family::Proportional, Family::Heading, Family::Semi, Family::Bold};
constexpr float kSizes[] = {11, 11.5f, 12, 12.5f, 13, 14, 14.5f, 15, 16, 19, 20, 22};

class MainFontsTest : public testing::Test {
 protected:
  void SetUp() override {
    ui::start_baking_main_fonts();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ui::setup_fonts(true);
  }
  void TearDown() override {
    ui::teardown_fonts();
    ImGui::DestroyContext(context_);
  }
  // Every size the main window uses answers with a font of exactly that size.
  static void expect_every_size_exact() {
    for (Family family : kFamilies) {
      for (float size : kSizes) EXPECT_FLOAT_EQ(ui::font(family, size)->FontSize, size) << static_cast<int>(family);
    }
    EXPECT_FLOAT_EQ(ui::font(Family::Monospace, 13)->FontSize, 13);
  }

  ImGuiContext* context_ = nullptr;
};

TEST_F(MainFontsTest, AFontAskedForBeforeAllAreBakedMarksTheFrameAndIsWaitedFor) {
  EXPECT_FLOAT_EQ(ui::font(Family::Heading, 22)->FontSize, 22);  // one of the first frames' fonts
  EXPECT_FLOAT_EQ(ImGui::GetIO().FontDefault->FontSize, 14);
  EXPECT_FALSE(ui::main_fonts_missed());
  ui::font(Family::Semi, 20);  // only in the whole set
  EXPECT_TRUE(ui::main_fonts_missed());

  ASSERT_TRUE(ui::take_late_main_fonts());
  EXPECT_FALSE(ui::main_fonts_missed());
  expect_every_size_exact();
  EXPECT_FALSE(ui::main_fonts_missed());
  EXPECT_FALSE(ui::take_late_main_fonts());  // nothing more comes
}

TEST_F(MainFontsTest, AllFontsTakeThePlaceOfTheFirstOnesOnceBaked) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool taken = false;
  while (!taken && std::chrono::steady_clock::now() < until) {
    taken = ui::take_late_main_fonts();
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(taken);
  expect_every_size_exact();
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());  // baked on the worker: nothing left for the UI thread
}

}  // namespace
}  // namespace vesperine::test
