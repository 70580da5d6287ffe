// The Songs & slides tab: new-item buttons, the filter, one row per listed item (a click makes
// its slides the deck, a double click opens the editor) and the selected item's menu.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <optional>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/row_clipper.h"
#include "ui_kit/widgets.h"
#include "ui_library/deck.h"
#include "ui_library/library_tabs.h"
#include "ui_library/song_list.h"
#include "util/wording.h"

namespace vesperine {
namespace {

// Opens the editor unless it is busy with other slides.
void open_editor(App& app, SlideEditorMode mode, size_t index, Song item) {
  if (app.editor.mode != SlideEditorMode::NotOpen) {
    push_toast(app, std::string(kEditorBusyMessage), true);
    return;
  }
  app.editor = SlideEditor{mode, index, std::move(item)};
}

void new_item_buttons(App& app) {
  constexpr std::pair<std::string_view, NewItem> kButtons[] = {
      {"+ Song", NewItem::Song}, {"+ Announcement", NewItem::Announcement}, {"+ Titles", NewItem::Titles}};
  bool first = true;
  for (const auto& [label, item] : kButtons) {
    if (!first) ImGui::SameLine();
    first = false;
    if (kit::small_button(label)) open_editor(app, SlideEditorMode::NewItem, 0, new_item_contents(item));
  }
}

struct RowClicks {
  std::optional<size_t> clicked;
  std::optional<size_t> double_clicked;
};

// One listed item: kind tag, title, slide count on the right, author under it.
void song_list_row(const Song& song, size_t index, size_t slides, bool selected, RowClicks& clicks) {
  kit::CardStyle style = kit::plain_card(8.0f);
  style.margin = ImVec2(10, 7);
  if (selected) {
    style.fill = ui::rgb(46, 51, 66);
    style.stroke = ui::colors::gold_dim;
  }
  ImGui::PushID(static_cast<int>(index));
  kit::Card card(style);
  // song_row_line
  kit::text(song_kind_tag(song.kind), 10.5f, ui::colors::gold, ui::Family::Bold);
  ImGui::SameLine();
  // song_slide_count
  const std::string count = count_of(slides, "slide", "slides");
  ImFont* small = ui::font(ui::Family::Proportional, 11.5f);
  const float count_w = small->CalcTextSizeA(11.5f, 1e9f, 0.0f, count.c_str()).x;
  // A long title is shortened after a whole word, leaving the count its room on the line.
  const float title_room = card.right_x() - ImGui::GetCursorScreenPos().x - count_w - ImGui::GetStyle().ItemSpacing.x;
  if (ui::ellipsis_label(song.title, title_room, ui::Family::Proportional, 14.0f, ui::colors::light)) {
    ui::hover_text(song.title);
  }
  kit::align_right(count_w, card.right_x());
  kit::text(count, 11.5f, ui::colors::muted);
  if (!song.author.empty()) kit::text(song.author, 12.0f, ui::colors::muted);
  const kit::Card::Response response = card.end(true, "row");
  if (response.clicked || response.double_clicked) clicks.clicked = index;
  if (response.double_clicked) clicks.double_clicked = index;
  ImGui::PopID();
}

void song_item_menu(App& app, size_t index) {
  if (kit::small_button("Edit")) open_editor(app, SlideEditorMode::EditItem, index, app.library.songs[index]);
  ImGui::SameLine();
  if (kit::small_button("Duplicate")) {
    app.library.songs.push_back(duplicate_song(app.library.songs[index]));
    app.library_lists.songs.songs_changed();
  }
}

}  // namespace

void songs_tab(App& app) {
  new_item_buttons(app);
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##song_filter", "Filter by title or words", &app.song_filter);
  ImGui::Dummy(ImVec2(0, 4));

  RowClicks clicks;
  LibraryLists& lists = app.library_lists;
  const std::vector<Song>& songs = app.library.songs;
  const std::vector<size_t>& listed = lists.songs.listed(songs, app.song_filter);
  // A row is one line taller with an author under the title.
  kit::clipped_rows(
      listed.size(), lists.song_rows, [&](size_t row) -> size_t { return songs[listed[row]].author.empty() ? 0 : 1; },
      [&](size_t row) {
        const size_t i = listed[row];
        song_list_row(songs[i], i, lists.songs.slide_count(songs, i), app.selected_song == i, clicks);
      });
  if (clicks.clicked) {
    const size_t i = *clicks.clicked;
    const Song song = app.library.songs[i];
    app.selected_song = i;
    replace_deck(app, song.title, song_to_slides(song), 0);
    app.deck.song_index = i;
  }
  if (clicks.double_clicked) {
    const size_t i = *clicks.double_clicked;
    open_editor(app, SlideEditorMode::EditItem, i, app.library.songs[i]);
  }

  if (app.selected_song && *app.selected_song < app.library.songs.size()) {
    ImGui::Dummy(ImVec2(0, 4));
    song_item_menu(app, *app.selected_song);
  }
  ImGui::Dummy(ImVec2(0, 6));
  kit::wrapped_hint("Tip: separate slides with a blank line. Start a slide with [Chorus] to name it.");
}

}  // namespace vesperine
