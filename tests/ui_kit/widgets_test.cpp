/*
 * Draws buttons and chips in ImGui frames and checks their sizes, clicks, glyphs and icon labels.
 * The size and click tests work between begin_frame and end_frame and read ImGui's rectangle of
 * the last item, so each reading has to follow its widget directly. Expected widths come from
 * measuring the label with the font directly. The glyph test only looks up fonts and the icon test
 * only splits strings, so neither opens a frame.
 */
#include "ui_kit/widgets.h"

#include <functional>
#include <string>

#include "app/fonts.h"
#include "app/imgui_fixture.h"
#include "app/theme.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/panel_widgets.h"

namespace vesperine::test {
namespace {

using WidgetTest = ImGuiFixture;

// ImGui keeps the rectangle of the most recent item only: call this before another widget is
// submitted.
ImVec2 last_item_size() {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  return ImVec2(max.x - min.x, max.y - min.y);
}

TEST_F(WidgetTest, ButtonsKeepTheirMinimumSizes) {
  begin_frame();
  ui::chip_button(false, "");
  EXPECT_GE(last_item_size().y, 24.0f);
  // Zero width and height ask for no minimum, so this gives the natural size that the padding
  // check below needs.
  ui::action_button("GO LIVE", ui::colors::live_red, ui::colors::light, 0, 0);
  const ImVec2 natural = last_item_size();
  // The huge maximum width and the wrap width of 0 keep the text on one unclipped line.
  const ImVec2 text = ui::font(ui::Family::Bold, 14.5f)->CalcTextSizeA(14.5f, 1e9f, 0, "GO LIVE");
  EXPECT_FLOAT_EQ(natural.x, text.x + 20.0f);  // button padding 10 on each side
  ui::action_button("GO LIVE", ui::colors::live_red, ui::colors::light, 200, ui::kMinWidgetHeight);
  EXPECT_GE(last_item_size().x, 200.0f);
  EXPECT_GE(last_item_size().y, ui::kMinWidgetHeight);
  end_frame();
}

TEST_F(WidgetTest, ChipsAreTheirTextWithButtonPaddingAnd24High) {
  // A chip row is laid out from chip_button_size before it is drawn: both must agree, and one
  // line of 12.5-point text with 5 points above and below fits in the chips' 24.
  begin_frame();
  for (const char* text : {"Slides · Psalm 23", "\U0001F3A5 Cameras & screens", "Both"}) {
    SCOPED_TRACE(text);
    ui::chip_button(true, text);
    const ImVec2 drawn = last_item_size();
    EXPECT_FLOAT_EQ(drawn.y, 24.0f);
    EXPECT_FLOAT_EQ(drawn.x, ui::chip_button_size(text).x);
    EXPECT_FLOAT_EQ(drawn.y, ui::chip_button_size(text).y);
  }
  const ImVec2 text = ui::font(ui::Family::Semi, 12.5f)->CalcTextSizeA(12.5f, 1e9f, 0, "Both");
  EXPECT_FLOAT_EQ(ui::chip_button_size("Both").x, text.x + 20.0f);
  end_frame();
}

// ImGui counts a click when press and release meet the same item id. With an id made from the
// text, a countdown ticking between the two would turn the button into another item and lose the
// click; the fixed id "b" prevents that.
TEST_F(WidgetTest, AFixedIdKeepsTheClickWhenTheTextChangesWhileHeld) {
  using Button = std::function<bool(const std::string& text)>;
  const std::pair<const char*, Button> buttons[] = {
      {"action", [](const std::string& t) { return ui::action_button({t, "b"}, ui::colors::gold, 0, 150, 34); }},
      {"chip", [](const std::string& t) { return ui::chip_button(false, {t, "b"}); }},
      {"text", [](const std::string& t) { return ui::text_button({t, "b"}); }},
      {"small", [](const std::string& t) { return kit::small_button({t, "b"}); }},
  };
  ImGuiIO& io = ImGui::GetIO();
  for (const auto& [name, button] : buttons) {
    SCOPED_TRACE(name);
    int clicks = 0;
    // Frames 0 and 1 place the pointer; 2 presses with one text; 3 releases with the next.
    const char* texts[] = {"END BREAK  00:02", "END BREAK  00:02", "END BREAK  00:02", "END BREAK  00:01"};
    for (int f = 0; f < 4; ++f) {
      // Input has to be set before the frame begins, as ImGui takes it in there. The button is
      // down in frame 2 only, which makes frame 3 the release.
      io.MouseDown[0] = f == 2;
      begin_frame();
      ImGui::SetCursorScreenPos(ImVec2(20, 20));
      if (button(texts[f])) ++clicks;
      // The rectangle is known only once the button is drawn, so the pointer moves after frame 0
      // and hovers from frame 1, before the press.
      if (f == 0) io.MousePos = ImVec2(ImGui::GetItemRectMin().x + 8, ImGui::GetItemRectMin().y + 8);
      end_frame();
    }
    EXPECT_EQ(clicks, 1);
  }
}

TEST_F(WidgetTest, EveryFamilyDrawsTheInterfaceSymbols) {
  // Symbols the labels use; each must come from a font, never the fallback box.
  const char32_t symbols[] = {U'●', U'■', U'❚', U'▶', U'✕', U'☕', U'→', U'←', U'·', U'…', U'•', U'×', U'“', U'—'};
  for (auto family : {ui::Family::Proportional, ui::Family::Heading, ui::Family::Semi, ui::Family::Bold}) {
    for (float size : {12.5f, 14.0f, 19.0f}) {
      ImFont* f = ui::font(family, size);
      ASSERT_NE(f, nullptr);
      for (char32_t c : symbols) {
        SCOPED_TRACE(testing::Message() << "family " << static_cast<int>(family) << " size " << size
                                        << " U+" << std::hex << static_cast<unsigned>(c));
        // The plain lookup would return the fallback glyph for a missing symbol and hide the gap;
        // this one returns null.
        EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr);
      }
    }
  }
  // Distinct families give distinct fonts at one size.
  EXPECT_NE(ui::font(ui::Family::Semi, 12.5f), ui::font(ui::Family::Bold, 12.5f));
}

// A known leading symbol is cut off together with the one or two spaces after it. Other labels,
// the empty one included, come back unchanged with Icon::None.
TEST(IconLabels, AstralSymbolsBecomeDrawnIcons) {
  struct Case {
    const char* label;
    ui::Icon icon;
    const char* rest;
  } cases[] = {
      {"\U0001F3A5 Cameras & screens", ui::Icon::Camera, "Cameras & screens"},
      {"\U0001F5A5  Show full screen on", ui::Icon::Screen, "Show full screen on"},
      {"\U0001F5D4  Open in a window", ui::Icon::Window, "Open in a window"},
      {"\U0001F4F7  Save a picture of this output", ui::Icon::Photo, "Save a picture of this output"},
      {"Plain", ui::Icon::None, "Plain"},
      {"", ui::Icon::None, ""},
  };
  for (const auto& c : cases) {
    const ui::IconLabel label = ui::split_icon(c.label);
    EXPECT_EQ(label.icon, c.icon) << c.label;
    EXPECT_EQ(label.text, c.rest);
  }
}

}  // namespace
}  // namespace vesperine::test
