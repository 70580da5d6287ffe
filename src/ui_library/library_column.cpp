/*
 * Draws the tab bar and, in a scroll area below it, the heading and body of the chosen tab. The
 * choice is kept in App; the bar writes it before the body reads it, so a click changes the body
 * in the same frame. The tabs also share replace_deck, which resets the deck's state along with
 * its slides.
 */
#include "ui_library/library_column.h"

#include <imgui.h>

#include <array>
#include <string_view>

#include "app/app.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/widgets.h"
#include "ui_library/deck.h"
#include "ui_library/library_tabs.h"

namespace vesperine {
namespace {

struct TabChip {
  LibraryTab tab;
  std::string_view name;
};
constexpr std::array<TabChip, 4> kTabs = {{{LibraryTab::Bible, "Bible"},
                                           {LibraryTab::Songs, "Songs & slides"},
                                           {LibraryTab::Media, "Media"},
                                           {LibraryTab::Breaks, "Breaks & ads"}}};

// Any value outside the table shows the Bible tab.
TabChip shown_tab(LibraryTab tab) {
  for (const TabChip& chip : kTabs) {
    if (chip.tab == tab) return chip;
  }
  return kTabs[0];
}

void library_tab_bar(LibraryTab& tab) {
  bool first = true;
  for (const TabChip& chip : kTabs) {
    if (!first) ImGui::SameLine();
    first = false;
    // A click takes effect at once, so the chips after it already show the new choice.
    if (ui::chip_button(tab == chip.tab, chip.name)) tab = chip.tab;
    kit::log_item(chip.name);
  }
}

void library_body(App& app) {
  const TabChip tab = shown_tab(app.library_tab);
  ui::heading_label(tab.name);
  // The switch uses the looked-up tab, not the raw setting, so heading and body agree even for a
  // value outside the table.
  switch (tab.tab) {
    case LibraryTab::Songs: songs_tab(app); break;
    case LibraryTab::Media: media_tab(app); break;
    case LibraryTab::Breaks: breaks_tab(app); break;
    default: bible_tab(app); break;
  }
}

}  // namespace

void replace_deck(App& app, std::string title, std::vector<Slide> slides, std::optional<size_t> selected) {
  app.deck.title = std::move(title);
  app.deck.slides = std::move(slides);
  // A caller that wants a live slide or a linked song must set it after this call, since both are
  // cleared here.
  app.deck.live.reset();
  app.deck.selected = selected;
  app.deck.scroll_to_selected = selected.has_value();
  app.deck.song_index.reset();
}

void library_column(App& app) {
  library_tab_bar(app.library_tab);
  ImGui::Dummy(ImVec2(0, 8));
  // Size 0 takes the remaining space, and the tab bar stays outside the scroll area. EndChild must
  // follow whatever BeginChild returns.
  ImGui::BeginChild("library", ImVec2(0, 0), false);
  library_body(app);
  ImGui::EndChild();
}

}  // namespace vesperine
