// The main window's panels at the smallest window size and larger ones, laid out headless with
// the real fonts: no word of the top bar, the panels' headers, the slide cards or the columns
// is cut through by the edge of the area it is drawn in. Every glyph drawn is whole inside its
// clip rectangle; only a scroll area may hide part of a line, at its own edge.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/imgui_fixture.h"
#include "app/panel_layout.h"
#include "support/temp_dir.h"
#include "ui_kit/panel_kit.h"

namespace vesperine::test {
namespace {

// How far a glyph may reach past its clip edge before a reader misses part of it.
constexpr float kTolerance = 1.0f;

// The atlas corners of every glyph of every font, to tell a whole glyph from one that ImGui
// trimmed on the processor (a button's label wider than its button, for one).
struct GlyphCorners {
  std::map<std::pair<float, float>, std::pair<float, float>> by_top_left;      // (U0, V0) -> (U1, V1)
  std::map<std::pair<float, float>, std::pair<float, float>> by_bottom_right;  // (U1, V1) -> (U0, V0)
};

GlyphCorners glyph_corners() {
  GlyphCorners corners;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (!glyph.Visible) continue;
      corners.by_top_left[{glyph.U0, glyph.V0}] = {glyph.U1, glyph.V1};
      corners.by_bottom_right[{glyph.U1, glyph.V1}] = {glyph.U0, glyph.V0};
    }
  }
  return corners;
}

// A glyph whose atlas corners are not a whole glyph's was trimmed.
bool trimmed(const GlyphCorners& corners, ImVec2 uv_min, ImVec2 uv_max) {
  if (auto it = corners.by_top_left.find({uv_min.x, uv_min.y}); it != corners.by_top_left.end()) {
    return it->second != std::make_pair(uv_max.x, uv_max.y);
  }
  if (auto it = corners.by_bottom_right.find({uv_max.x, uv_max.y}); it != corners.by_bottom_right.end()) {
    return it->second != std::make_pair(uv_min.x, uv_min.y);
  }
  return true;  // neither corner is a glyph's: trimmed on both sides
}

// The glyphs of the last frame that are cut through: reaching past their clip rectangle, or
// trimmed to it on the processor.
std::vector<std::string> glyphs_cut_through() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  const GlyphCorners corners = glyph_corners();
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
      // A glyph is two triangles, each spanning the glyph's whole box and atlas corners.
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        ImRect box(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        ImRect uv(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        bool textured = false;
        for (unsigned k = 0; k < 3; ++k) {
          const ImDrawVert& v =
              list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
          box.Add(v.pos);
          uv.Add(v.uv);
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
        if (left || right || top || bottom || trimmed(corners, uv.Min, uv.Max)) {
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

// Panels whose content reaches past their right edge: what lies beyond is not drawn at all.
std::vector<std::string> panels_too_narrow() {
  std::vector<std::string> narrow;
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (!window->WasActive || window->Hidden) continue;
    if (window->DC.CursorMaxPos.x > window->WorkRect.Max.x + kTolerance) {
      narrow.push_back(std::string(window->Name) + ": content to " + std::to_string(window->DC.CursorMaxPos.x) +
                       ", edge at " + std::to_string(window->WorkRect.Max.x));
    }
  }
  return narrow;
}

// Every way a word of the last frame is cut, in plain words for the failure message.
std::vector<std::string> cut_words() {
  std::vector<std::string> cut = glyphs_cut_through();
  for (std::string& narrow : panels_too_narrow()) cut.push_back(std::move(narrow));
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
    app->deck.title = "Great Is Thy Faithfulness, O God My Father (Chisholm and Runyan, 1923)";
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
    const std::vector<std::string> cut = cut_words();
    EXPECT_TRUE(cut.empty()) << cut.size() << " cut, first: " << cut.front();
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
    const std::vector<std::string> cut = cut_words();
    EXPECT_TRUE(cut.empty()) << cut.size() << " cut, first: " << cut.front();
  }
}

TEST_F(WordsFitTest, EveryTabOfBothColumnsFitsTheSmallestWindow) {
  for (int library = 0; library < 4; ++library) {
    for (int right = 0; right < 3; ++right) {
      SCOPED_TRACE("library tab " + std::to_string(library) + ", right tab " + std::to_string(right));
      app->library_tab = static_cast<LibraryTab>(library);
      app->right_tab = static_cast<RightTab>(right);
      draw_window(1180, 720);
      const std::vector<std::string> cut = cut_words();
      EXPECT_TRUE(cut.empty()) << cut.size() << " cut, first: " << cut.front();
    }
  }
}

// A long song title in the library is shortened on its row, so the slide count keeps its line
// instead of being broken into single letters down the row.
TEST_F(WordsFitTest, ALongSongTitleKeepsItsRowToOneLine) {
  ASSERT_GE(app->library.songs.size(), 2u);
  ASSERT_FALSE(app->library.songs[0].author.empty());
  ASSERT_FALSE(app->library.songs[1].author.empty());
  app->library.songs[0].title = "Great Is Thy Faithfulness, O God My Father (Chisholm and Runyan, 1923)";
  app->library_tab = LibraryTab::Songs;
  kit::ItemLog log;
  kit::log_items_to(&log);
  draw_window(1180, 720);
  kit::log_items_to(nullptr);
  std::vector<float> heights;
  for (const kit::ItemLog::Item& item : log.items) {
    if (item.label == "row") heights.push_back(item.max.y - item.min.y);
  }
  ASSERT_GE(heights.size(), 2u);
  EXPECT_FLOAT_EQ(heights[0], heights[1]);
  EXPECT_TRUE(cut_words().empty());
}

}  // namespace
}  // namespace vesperine::test
