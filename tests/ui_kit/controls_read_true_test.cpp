// What the operator reads off a control is what it holds: a slider's value is never under its
// grab, and an empty radio button or check box is seen on every card it sits on.
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "app/imgui_fixture.h"
#include "app/theme.h"
#include "ui_kit/contrast.h"
#include "ui_kit/panel_widgets.h"

namespace vesperine::test {
namespace {

Rgb rgb_of(ImU32 c) {
  return Rgb{static_cast<uint8_t>(c >> IM_COL32_R_SHIFT), static_cast<uint8_t>(c >> IM_COL32_G_SHIFT),
             static_cast<uint8_t>(c >> IM_COL32_B_SHIFT)};
}
bool opaque(ImU32 c) { return (c & IM_COL32_A_MASK) == IM_COL32_A_MASK; }

ImRect nothing() { return ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX); }

// The opaque vertices one widget adds to the window's draw list, and the boxes of its text
// glyphs (they sample the font atlas) and of its solid shapes in `shape_colour`.
struct Drawn {
  ImRect glyphs = nothing();
  ImRect shape = nothing();
  std::vector<ImDrawVert> opaque;
};

Drawn drawn_by(const std::function<void()>& draw, ImU32 shape_colour = 0) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const int first = list->VtxBuffer.Size;
  draw();
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  Drawn drawn;
  for (int i = first; i < list->VtxBuffer.Size; ++i) {
    const ImDrawVert& v = list->VtxBuffer[i];
    if (!opaque(v.col)) continue;  // anti-aliasing fringes and hidden text
    drawn.opaque.push_back(v);
    if (v.uv.x != white.x || v.uv.y != white.y) {
      drawn.glyphs.Add(v.pos);
    } else if (v.col == shape_colour) {
      drawn.shape.Add(v.pos);
    }
  }
  return drawn;
}

class ControlsReadTrue : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    ui::apply_theme(ImGui::GetStyle());
  }
  // A window of a set size: an auto-sized one clips its text away in its first frame.
  void begin_frame() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 600));
    ImGui::Begin("controls", nullptr, ImGuiWindowFlags_NoDecoration);
  }
};

TEST_F(ControlsReadTrue, ASlidersValueIsNeverUnderItsGrab) {
  float size = 1.0f, level = 1.0f, zoom = 4.0f, across = 0.0f, low = 0.0f;
  int bitrate = 4000;
  const std::pair<const char*, std::function<void()>> sliders[] = {
      {"text size 1.00", [&] { ui::guarded_slider("##size", size, 0.6f, 1.6f, "%.2f"); }},
      {"microphone level 1.00", [&] { ui::guarded_slider("##level", level, 0.0f, 3.0f, "%.2f"); }},
      {"bitrate 4000 kbps", [&] { ui::guarded_slider("##bitrate", bitrate, 1500, 9000, "%d kbps"); }},
      {"zoom at the top end", [&] { ui::guarded_slider("##zoom", zoom, 1.0f, 4.0f, "%.2f\u00D7"); }},
      {"left / right centred", [&] { ui::guarded_slider("##x", across, -1.0f, 1.0f, "%.2f"); }},
      {"volume at the low end", [&] { ui::guarded_slider("##volume", low, 0.0f, 2.0f, "%.2f"); }},
  };
  begin_frame();
  for (const auto& [name, slider] : sliders) {
    SCOPED_TRACE(name);
    const float left = ImGui::GetCursorScreenPos().x;
    ImGui::SetNextItemWidth(ui::kSliderWidth);
    const Drawn drawn = drawn_by(slider, ui::colors::gold);
    ASSERT_LT(drawn.shape.Min.x, drawn.shape.Max.x) << "no grab drawn";
    ASSERT_LT(drawn.glyphs.Min.x, drawn.glyphs.Max.x) << "no value written";
    EXPECT_FALSE(drawn.shape.Overlaps(drawn.glyphs))
        << "grab x " << drawn.shape.Min.x << ".." << drawn.shape.Max.x << ", value x " << drawn.glyphs.Min.x << ".."
        << drawn.glyphs.Max.x;
    // Track and value keep to the width the row gave the slider.
    EXPECT_LE(drawn.glyphs.Max.x, left + ui::kSliderWidth + 0.5f);
  }
  end_frame();
}

TEST_F(ControlsReadTrue, AnEmptyRadioButtonOrCheckBoxStandsOutFromItsCard) {
  bool unchecked = false;
  const std::pair<const char*, std::function<void()>> marks[] = {
      {"radio button", [] { ui::radio_button("1080p (needs fast upload)", false); }},
      {"check box", [&] { ui::check_box("Large", &unchecked); }},
  };
  const std::pair<const char*, ImU32> cards[] = {
      {"window", ui::colors::panel}, {"card", ui::colors::faint}, {"raised", ui::colors::raised}};
  begin_frame();
  for (const auto& [name, mark] : marks) {
    SCOPED_TRACE(name);
    const float height = ImGui::GetFrameHeight();
    const float mark_right = ImGui::GetCursorScreenPos().x + height;  // the label starts after it
    const Drawn drawn = drawn_by(mark);
    for (const auto& [card_name, card] : cards) {
      SCOPED_TRACE(card_name);
      // What stands out from the card goes round the whole mark: a ring, not a speck.
      ImRect seen = nothing();
      for (const ImDrawVert& v : drawn.opaque) {
        if (v.pos.x <= mark_right && ui::contrast_ratio(rgb_of(v.col), rgb_of(card)) >= ui::kVisibleShape) {
          seen.Add(v.pos);
        }
      }
      EXPECT_GE(seen.GetWidth(), 0.8f * height);
      EXPECT_GE(seen.GetHeight(), 0.8f * height);
    }
  }
  end_frame();
}

}  // namespace
}  // namespace vesperine::test
