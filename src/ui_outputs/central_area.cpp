// The central area: the monitors row, the slides header, the slide-layout row and below them
// the slide strip, the Cameras & screens panel, or a hint when there are no slides.
#include "ui_outputs/central_area.h"

#include <imgui.h>

#include <algorithm>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_outputs/bar_pieces.h"
#include "ui_outputs/card.h"
#include "ui_outputs/central_texts.h"
#include "ui_outputs/monitors.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/row_layout.h"
#include "ui_outputs/slide_strip.h"

namespace vesperine {

namespace {

constexpr CardStyle kHintCard{ui::rgb(33, 37, 48), ui::rgb(52, 57, 72), 10.0f, 10.0f};

struct LayoutChip {
  SlideLayout layout;
  const char* text;
  const char* hover;
};
constexpr LayoutChip kLayoutChips[] = {
    {SlideLayout::Cover, "Full cover", "Text on its own background; the camera is hidden"},
    {SlideLayout::Full, "Over picture", "Full-screen text over a darkened camera or background"},
    {SlideLayout::Transparent, "See-through", "Full-screen text straight over the camera, nothing darkened"},
    {SlideLayout::LowerThird, "Lower third", "Text in a bar along the bottom; the camera stays visible"},
    {SlideLayout::SideLeft, "Slide left · picture right", "Slide on the left half, camera or screen on the right"},
    {SlideLayout::SideRight, "Picture left · slide right", "Camera or screen on the left, slide on the right half"},
};

// Fills the line from both ends: the two view chips from the left, the click-target pieces from
// the right. Everything is placed at absolute positions, so the Dummy at the end is what reserves
// the one or two lines used.
void slides_header(App& app, bool mirror, float width) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float height = 24.0f;
  RowLayout row(RowLayout::Direction::LeftToRight, origin.x, origin.y, height, ImGui::GetStyle().ItemSpacing.x);
  const std::string slides = app.deck.title.empty() ? std::string("Slides") : "Slides · " + app.deck.title;
  constexpr const char* kSources = "\U0001F3A5 Cameras & screens";
  // A long deck title is shortened after a whole word, so both chips stay whole.
  const ImVec2 sources_size = ui::chip_button_size(kSources);
  // An empty label measures just the chip's padding, which leaves `room` for the title text alone.
  // With a width of 600, a sources chip of 150, spacing 8 and padding 20, the title gets 422.
  const float padding = ui::chip_button_size("").x;
  const float room = width - sources_size.x - ImGui::GetStyle().ItemSpacing.x - padding;
  const std::string shown = ui::shorten_to_width(slides, room, ui::width_in(ui::Family::Semi, 12.5f));
  row.place(ui::chip_button_size(shown));
  if (ui::chip_button(!app.sources_open, {shown, "slides"})) app.sources_open = false;
  if (shown != slides) ui::hover_text(slides);
  row.place(sources_size);
  if (ui::chip_button(app.sources_open, kSources)) app.sources_open = true;
  ui::hover_text("Preview cameras and screen capture, then put them on the screen or stream");
  // Right-aligned on the same line when it fits, else right-aligned on a line of its own.
  const float needed = click_target_chips_width(mirror, app.sources_open);
  const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
  // A needed width of 0 means nothing is drawn on the right, and the header stays one line high.
  // From origin 0 with width 600, an edge at 400, spacing 8 and 250 needed come to 658, so the
  // pieces move to a second line.
  const bool own_line = needed > 0 && row.edge() + spacing.x + needed > origin.x + width;
  const float right_top = own_line ? origin.y + height + spacing.y : origin.y;
  RowLayout right(RowLayout::Direction::RightToLeft, origin.x + width, right_top, height, spacing.x);
  click_target_chips(mirror, app.click_target, app.sources_open, right);
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(width, right_top + height - origin.y));
}

// Draws the layout chips after their label, wrapping them by hand. The snapshot is taken before
// the chips are drawn, so a clicked layout is highlighted in a later frame, once the engine
// reports it.
void layout_row(App& app, float width) {
  const LiveState live = app.engine->snapshot();
  // The highlight follows one output, but a click below applies to the whole click target. With
  // clicks going to both outputs, the screen's layout is the one highlighted.
  const SlideLayout current = live.outputs[static_cast<size_t>(layout_row_output(app.click_target, live.mirror))].look.layout;
  const float right = ImGui::GetCursorScreenPos().x + width;
  const ImVec2 label = text_size(ui::Family::Proportional, 12, "Slides show as");
  // One label's height stands for all chips, as every wrapped line advances by it.
  const float chip_height = ui::chip_button_size("M").y;
  // The label sits on the chips' middle line.
  const ImVec2 start = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (chip_height - label.y) * 0.5f));
  colored_text(ui::Family::Proportional, 12, ui::colors::muted, "Slides show as");
  ImGui::SetCursorScreenPos(ImVec2(start.x + label.x + ImGui::GetStyle().ItemSpacing.x, start.y));
  float x = start.x + label.x + ImGui::GetStyle().ItemSpacing.x;
  float y = start.y;
  for (const LayoutChip& chip : kLayoutChips) {
    const ImVec2 size = ui::chip_button_size(chip.text);
    // Without the second test, a chip wider than the whole row would leave an empty line above
    // itself. Wrapped lines start under the label, not under the first chip.
    if (x + size.x > right && x > start.x) {  // wrap onto the next line
      x = start.x;
      y += chip_height + ImGui::GetStyle().ItemSpacing.y;
    }
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    if (ui::chip_button(chip.layout == current, chip.text)) app.engine->set_layout(chip.layout, app.click_target);
    ui::hover_text(chip.hover);
    x += size.x + ImGui::GetStyle().ItemSpacing.x;
  }
  ImGui::SetCursorScreenPos(start);
  // The chips were placed by absolute position, so this reserves their whole block. Two lines of
  // 22-point chips with spacing 4 give 26 + 22 = 48.
  ImGui::Dummy(ImVec2(width, y + chip_height - start.y));
}

void empty_deck_hint(float width) {
  card(width, kHintCard, [](float content_width) {
    // The wrap position is relative to the window, hence the cursor's local x and not its screen
    // position.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + content_width);
    ui::hint_label(
        "Pick a Bible passage, a song or announcement, or media from the library on the left. Its slides appear "
        "here.");
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(content_width, 0));
  });
}

// Draws from a copy of the slides and acts on the click only after the child window has ended, so
// the deck isn't changed by a click while its cards are being drawn.
void slide_strip_area(App& app) {
  const std::vector<Slide> slides = app.deck.slides;
  std::optional<size_t> clicked;
  ImGui::BeginChild("strip", ImVec2(0, 0), false);
  clicked = slide_strip(slides, app.deck.live, app.deck.selected, app.deck.scroll_to_selected);
  ImGui::EndChild();
  if (clicked) click_slide(app, *clicked);
}

}  // namespace

// The index may come from a copy of the slides, so it is checked against the deck before anything
// is changed. The deck's marks are set first, then the slide is shown.
void click_slide(App& app, size_t index) {
  if (index >= app.deck.slides.size()) return;  // the deck changed during the frame
  app.deck.live = index;
  app.deck.selected = index;
  app.deck.scroll_to_selected = true;
  show_slide(app, app.deck.slides[index]);
}

void central_panel(App& app, DrawSourcesArea sources_area) {
  const bool mirror = app.engine->snapshot().mirror;
  const float width = ImGui::GetContentRegionAvail().x;
  monitors_row(app, width);
  // ImGui has already added its item spacing after the monitors, so only the rest of a 6-point gap
  // is added: 2 with a spacing of 4, nothing with 8.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, 6 - ImGui::GetStyle().ItemSpacing.y));
  slides_header(app, mirror, width);
  layout_row(app, width);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, 2 - ImGui::GetStyle().ItemSpacing.y));
  // Tested after slides_header, which may have just changed it, so a click on a view chip switches
  // the area below in the same frame.
  if (app.sources_open) {
    sources_area(app, width);
  } else if (!app.deck.slides.empty()) {
    slide_strip_area(app);
  } else {
    empty_deck_hint(width);
  }
}

}  // namespace vesperine
