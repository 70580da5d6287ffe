#include "app/toasts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/fonts.h"
#include "app/imgui_fixture.h"

namespace vesperine {
namespace {

TEST(Toasts, LifetimesOrderAndExpiry) {
  std::vector<Toast> toasts;
  push_toast(toasts, "Saved", false, 100.0);
  push_toast(toasts, "Could not save", true, 101.0);
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].text, "Saved");  // push order is kept: the newest is drawn lowest
  EXPECT_DOUBLE_EQ(toasts[0].expires, 103.5);
  EXPECT_DOUBLE_EQ(toasts[1].expires, 108.0);  // outlives the first by 4.5 s

  expire_toasts(toasts, 103.4);
  EXPECT_EQ(toasts.size(), 2u);
  expire_toasts(toasts, 103.5);  // an expiry equal to now removes it
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_TRUE(toasts[0].error);
  expire_toasts(toasts, 200.0);
  EXPECT_TRUE(toasts.empty());
}

// A drawn line of a toast: its glyphs (spaces draw none) and how far it reaches.
struct DrawnLine {
  std::string glyphs;
  float left = 1e9f;
  float right = -1e9f;
};

// The lines of text on the foreground of the last frame, top to bottom, read back from the
// glyphs drawn (their atlas corners name the character).
std::vector<DrawnLine> drawn_lines() {
  const ImFont* font = ui::font(ui::Family::Proportional, 13.0f);
  std::map<std::pair<float, float>, const ImFontGlyph*> by_corner;
  for (const ImFontGlyph& glyph : font->Glyphs) {
    if (glyph.Visible) by_corner[{glyph.U0, glyph.V0}] = &glyph;
  }
  const float scale = 13.0f / font->FontSize;
  const ImDrawList* list = ImGui::GetForegroundDrawList();
  std::map<int, DrawnLine> lines;  // by the line's top
  // AddText puts each glyph down as one quad: four vertices, the first at its top left.
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    for (unsigned i = 0; i + 5 < cmd.ElemCount; i += 6) {
      const ImDrawVert& first = list->VtxBuffer[static_cast<int>(
          cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
      const ImDrawVert& third = list->VtxBuffer[static_cast<int>(
          cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + 2)])];
      const auto glyph = by_corner.find({first.uv.x, first.uv.y});
      if (glyph == by_corner.end()) continue;
      DrawnLine& line = lines[static_cast<int>(std::lround(first.pos.y - glyph->second->Y0 * scale))];
      line.glyphs += static_cast<char>(glyph->second->Codepoint);
      line.left = std::fmin(line.left, first.pos.x);
      line.right = std::fmax(line.right, third.pos.x);
    }
  }
  std::vector<DrawnLine> out;
  for (auto& [top, line] : lines) out.push_back(std::move(line));
  return out;
}

bool is_separator(char c) { return c == '-' || c == '_' || c == '.' || c == '/'; }

class ToastsDrawn : public test::ImGuiFixture {};

// What the volunteer reads in the card: every character in order, lines no wider than the card
// allows, and each line ending at a space or after one of a file name's separators.
TEST_F(ToastsDrawn, LinesBreakAtSpacesAndFileNameSeparatorsOnly) {
  const struct {
    const char* name;
    std::string text;
    bool fits;  // every line within the card's width
  } cases[] = {
      {"a recording's file name, wider than a line",
       "The recording was saved to /home/volunteer/Videos/Vesperine/"
       "Sunday-early-Recording-2026-12-17-00-31-09.mp4",
       true},
      {"a file name with spaces",
       "The recording was saved to /home/volunteer/Videos/Vesperine/Sunday morning service "
       "2026-12-17 00-31-09.mp4",
       true},
      {"a path without spaces, wider than a line",
       "Could not open /media/volunteer/usb-stick/church_media/announcements/"
       "christmas-eve-2026/candle_light_loop_final_version_3.mp4 (it was moved or deleted)",
       true},
      {"a word without separators, wider than a line: whole on its own",
       "Unknown code " + std::string(90, 'W') + " from the server", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    begin_frame();
    draw_toasts({Toast{c.text, 10.0, false}});
    end_frame();
    const std::vector<DrawnLine> lines = drawn_lines();
    ASSERT_GE(lines.size(), 2u);
    std::string all;
    size_t at = 0;  // index in the text just after the last glyph read
    for (size_t l = 0; l < lines.size(); ++l) {
      const DrawnLine& line = lines[l];
      SCOPED_TRACE(line.glyphs);
      if (c.fits) {
        EXPECT_LE(line.right - line.left, 420.0f + 1.0f);
      }
      for (const char g : line.glyphs) {
        while (at < c.text.size() && c.text[at] == ' ') ++at;
        ASSERT_LT(at, c.text.size());
        ASSERT_EQ(c.text[at], g) << "character " << at;
        ++at;
      }
      EXPECT_FALSE(line.glyphs.starts_with("mp4")) << "a name parted from its extension";
      if (l + 1 < lines.size()) {
        EXPECT_TRUE(c.text[at] == ' ' || is_separator(c.text[at - 1]))
            << "broken inside a word at " << at;
      }
    }
    while (at < c.text.size() && c.text[at] == ' ') ++at;
    EXPECT_EQ(at, c.text.size()) << "characters not drawn";
  }
}

}  // namespace
}  // namespace vesperine
