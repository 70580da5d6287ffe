// The main window's panels at the smallest window size and larger ones, laid out headless with
// the real fonts: no word of the top bar, the panels' headers, the slide cards or the columns
// is cut through by the edge of the area it is drawn in. Every glyph drawn is whole inside its
// clip rectangle; only a scroll area may hide part of a line, at its own edge.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/imgui_fixture.h"
#include "app/panel_layout.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

// How far a glyph may reach past its clip edge before a reader misses part of it.
constexpr float kTolerance = 1.0f;

// The glyphs of the last frame that their clip rectangle cuts through, with where they are.
std::vector<std::string> glyphs_cut_through() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  const ImDrawData* data = ImGui::GetDrawData();
  std::vector<std::string> cut;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    const ImGuiWindow* owner = nullptr;
    for (const ImGuiWindow* window : g.Windows) {
      if (window->DrawList == list) owner = window;
    }
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;
      const ImVec4 clip = cmd.ClipRect;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        ImRect box(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        bool textured = false;
        for (unsigned k = 0; k < 3; ++k) {
          const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
          box.Add(v.pos);
          textured |= v.uv.x != white.x || v.uv.y != white.y;
        }
        if (!textured) continue;
        const bool visible = box.Max.x > clip.x && box.Min.x < clip.z && box.Max.y > clip.y && box.Min.y < clip.w;
        if (!visible) continue;
        // A scroll area hides lines at its own top and bottom edges.
        const bool scrolls = owner && owner->ScrollMax.y > 0;
        const auto scroll_edge = [&](float edge, float window_edge) {
          return scrolls && std::abs(edge - window_edge) < 0.5f;
        };
        const bool left = box.Min.x < clip.x - kTolerance;
        const bool right = box.Max.x > clip.z + kTolerance;
        const bool top = box.Min.y < clip.y - kTolerance && !scroll_edge(clip.y, owner ? owner->InnerClipRect.Min.y : 0);
        const bool bottom =
            box.Max.y > clip.w + kTolerance && !scroll_edge(clip.w, owner ? owner->InnerClipRect.Max.y : 0);
        if (left || right || top || bottom) {
          cut.push_back(std::string(owner ? owner->Name : "?") + ": glyph at (" + std::to_string(box.Min.x) + ", " +
                        std::to_string(box.Min.y) + ")-(" + std::to_string(box.Max.x) + ", " +
                        std::to_string(box.Max.y) + ") in clip (" + std::to_string(clip.x) + ", " +
                        std::to_string(clip.y) + ")-(" + std::to_string(clip.z) + ", " + std::to_string(clip.w) +
                        ")");
        }
      }
    }
  }
  return cut;
}

class WordsFitTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    // Lines drawn from the atlas would look like glyphs to the check.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
    // Both outputs in windows: the monitor headers carry their longest state texts.
    app->output_modes[0] = OutputWindowMode::window();
    app->output_modes[1] = OutputWindowMode::window();
    Slide verse;
    verse.kind = SlideKind::Lyrics;
    verse.text =
        "When we've been there ten thousand years,\nBright shining as the sun,\nWe've no less days to sing "
        "God's praise\nThan when we'd first begun.\nWhen we've been there ten thousand years,\nBright shining "
        "as the sun,\nWe've no less days to sing God's praise";
    app->deck.title = "Amazing Grace";
    app->deck.slides = {verse, verse};
  }
  void TearDown() override {
    app.reset();
    ImGuiFixture::TearDown();
  }

  // Frames of the whole main window at this size until its layout has settled.
  void draw_window(float width, float height) {
    ImGui::GetIO().DisplaySize = ImVec2(width, height);
    for (int i = 0; i < 3; ++i) {
      ImGui::NewFrame();
      draw_panels(*app);
      ImGui::Render();
    }
  }

  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(WordsFitTest, NothingIsCutThroughAtTheSmallestWindowAndAbove) {
  const std::pair<float, float> sizes[] = {{1180, 720}, {1300, 760}, {1439, 800}, {1440, 800}, {1600, 940},
                                           {1920, 1080}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(static_cast<int>(width)) + " x " + std::to_string(static_cast<int>(height)));
    draw_window(width, height);
    const std::vector<std::string> cut = glyphs_cut_through();
    EXPECT_TRUE(cut.empty()) << cut.size() << " glyphs cut, first: " << cut.front();
  }
}

// Badges and the break's countdown take room from the headers and the bar.
TEST_F(WordsFitTest, BlackAndBreakStatesFitTheSmallestWindow) {
  app->engine->mirror_off();
  app->engine->toggle_black(OutputSel::Screen, ClickTarget::Both);
  app->engine->show_break(5.0f);
  for (const auto& [width, height] : {std::pair{1180.0f, 720.0f}, std::pair{1439.0f, 800.0f}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(width)));
    draw_window(width, height);
    const std::vector<std::string> cut = glyphs_cut_through();
    EXPECT_TRUE(cut.empty()) << cut.size() << " glyphs cut, first: " << cut.front();
  }
}

TEST_F(WordsFitTest, EveryTabOfBothColumnsFitsTheSmallestWindow) {
  for (int library = 0; library < 4; ++library) {
    for (int right = 0; right < 3; ++right) {
      SCOPED_TRACE("library tab " + std::to_string(library) + ", right tab " + std::to_string(right));
      app->library_tab = static_cast<LibraryTab>(library);
      app->right_tab = static_cast<RightTab>(right);
      draw_window(1180, 720);
      const std::vector<std::string> cut = glyphs_cut_through();
      EXPECT_TRUE(cut.empty()) << cut.size() << " glyphs cut, first: " << cut.front();
    }
  }
}

}  // namespace
}  // namespace vesperine::test
