// The Bible tab: translation and verses per slide, "Go to a passage", the chapter picker,
// Recent passages and word search; and show_bible_passage, which every one of them ends in.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/bible_loading.h"
#include "app/theme.h"
#include "bible/passage.h"
#include "bible/reference.h"
#include "bible/search.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/row_clipper.h"
#include "ui_kit/widgets.h"
#include "ui_library/deck.h"
#include "ui_library/library_column.h"
#include "ui_library/library_tabs.h"
#include "util/wording.h"

namespace vesperine {
namespace {

constexpr size_t kSearchLimit = 150;
constexpr std::string_view kUnreadableReference = "I couldn't read that reference. Try something like John 3:16";

// Runs the current chapter through show_bible_passage again with no verse and show_now false, so
// the slides are regrouped while the slide on air and the recent list are not touched from here.
void rebuild_chapter(App& app) { show_bible_passage(app, app.bible_book, app.bible_chapter, {}, {}, false); }

void label_on_row(std::string_view text) {
  ImGui::AlignTextToFramePadding();
  kit::text(text, 12.0f, ui::colors::muted);
}

void bible_translation_row(App& app) {
  // A copy, because the combo below writes the setting directly; comparing the two afterwards
  // tells whether another translation was picked.
  const std::string before = app.settings.translation;
  // Stays null when no loaded Bible has the saved abbreviation; the preview then shows the
  // abbreviation with an empty name.
  const Bible* current = nullptr;
  for (const Bible& b : app.bibles) {
    if (b.abbr() == app.settings.translation) {
      current = &b;
      break;
    }
  }
  const std::string preview = fmt::format("{} · {}", app.settings.translation, current ? current->name() : "");
  ImGui::SetNextItemWidth(190);
  if (ImGui::BeginCombo("##translation", preview.c_str())) {
    for (const Bible& b : app.bibles) {  // bible_translation_options
      const std::string entry = fmt::format("{} · {}", b.abbr(), b.name());
      if (ImGui::Selectable(entry.c_str(), b.abbr() == app.settings.translation)) app.settings.translation = b.abbr();
    }
    ImGui::EndCombo();
  }
  if (app.settings.translation != before) {
    // Hits are positions in the Bible that was searched; read in another one they would name
    // verses that never matched.
    app.search_hits.clear();
    app.library_lists.search_hit_rows.clear();  // the same positions hold other words
    rebuild_chapter(app);
  }

  ImGui::SameLine();
  label_on_row("Verses per slide");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(44);
  const std::string shown = std::to_string(app.settings.verses_per_slide);
  if (ImGui::BeginCombo("##vps", shown.c_str())) {
    for (uint64_t n = 1; n <= 4; ++n) {  // verses_per_slide_options
      // Picking the count already in use does nothing, as a rebuild would replace the deck for no
      // change.
      if (ImGui::Selectable(std::to_string(n).c_str(), n == app.settings.verses_per_slide) &&
          n != app.settings.verses_per_slide) {
        app.settings.verses_per_slide = n;
        rebuild_chapter(app);
      }
    }
    ImGui::EndCombo();
  }
}

void show_reference(App& app) {
  const auto ref = parse_reference(app.reference_text);
  if (!ref) {
    push_toast(app, std::string(kUnreadableReference), true);
    return;
  }
  // A reference without a verse asks for verse 1, so typing "Ps 23" shows and remembers the
  // passage as starting at verse 1.
  show_bible_passage(app, ref->book, ref->chapter, ref->verse.value_or(1), ref->end, true);
}

void bible_reference_row(App& app) {
  // Leaves 70 for the Show button and the gap before it: 300 available gives a field of 230. The
  // floor of 40 matters in a narrow column, since ImGui reads a negative width as a distance from
  // the right edge.
  ImGui::SetNextItemWidth(std::max(40.0f, ImGui::GetContentRegionAvail().x - 70));
  const bool enter = ImGui::InputTextWithHint("##reference", "John 3:16, Ps 23, 1 Cor 13:4-7", &app.reference_text,
                                              ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine();
  const bool show = ui::action_button("Show", ui::colors::gold, ui::colors::dark, 60, 28);
  kit::log_item("Show");
  if (enter || show) show_reference(app);
}

// The widgets edit local copies of book and chapter. Only the comparison at the end hands a change
// to show_bible_passage, which stores it and loads the chapter without putting it on air.
void bible_chapter_picker(App& app, const Bible& bible) {
  int book = app.bible_book;
  ImGui::SetNextItemWidth(150);
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, 400));
  if (ImGui::BeginCombo("##book", std::string(book_name(app.bible_book)).c_str())) {
    for (size_t i = 0; i < kBookCount; ++i) {  // book_options
      const std::string name(BOOKS[i].name);
      if (ImGui::Selectable(name.c_str(), static_cast<int>(i) == book)) book = static_cast<int>(i);
    }
    ImGui::EndCombo();
  }
  // The cast turns a negative book into a huge number, so one comparison guards both ends of the
  // array. A count of 0 is raised to 1 below, which keeps the drag's range valid.
  const uint16_t counted = static_cast<size_t>(book) < kBookCount ? bible.chapter_counts()[book] : 0;
  const int max = std::max<int>(counted, 1);
  // Another book starts at chapter 1. A stored chapter beyond this Bible's last is pulled back to
  // it: 99 in a book of 21 becomes 21, and the comparison below then loads chapter 21 without a
  // click.
  int chapter = book == app.bible_book ? std::min<int>(app.bible_chapter, max) : 1;

  ImGui::SameLine();
  if (kit::small_button("◀") && chapter > 1) --chapter;
  ImGui::SameLine();
  ImGui::SetNextItemWidth(80);
  // AlwaysClamp also limits numbers typed in with Ctrl+click, which a plain drag range would let
  // through.
  ImGui::DragInt("##chapter", &chapter, 0.2f, 1, max, "Ch %d", ImGuiSliderFlags_AlwaysClamp);
  ImGui::SameLine();
  if (kit::small_button("▶") && chapter < max) ++chapter;

  if (book != app.bible_book || chapter != app.bible_chapter) {
    show_bible_passage(app, static_cast<uint8_t>(book), static_cast<uint16_t>(std::max(chapter, 0)), {}, {}, false);
  }
}

void recent_passages(App& app) {
  if (app.recent_references.empty()) return;
  kit::WrapRow row;
  row.next(0);
  label_on_row("Recent");
  // The click is copied and acted on after the loop, because show_bible_passage hands
  // recent_references to remember_recent, and a list changed during the loop would invalidate the
  // iteration.
  std::optional<std::string> clicked;
  for (const std::string& text : app.recent_references) {
    row.next(ImGui::CalcTextSize(text.c_str()).x + ImGui::GetStyle().FramePadding.x * 2);
    if (ui::chip_button(false, text)) clicked = text;
  }
  if (!clicked) return;
  // Unlike show_reference, an entry that cannot be parsed is passed over without a message, and a
  // missing verse stays missing instead of becoming verse 1.
  if (const auto ref = parse_reference(*clicked)) {
    show_bible_passage(app, ref->book, ref->chapter, ref->verse, ref->end, true);
  }
}

void bible_search_row(App& app) {
  ImGui::SetNextItemWidth(std::max(40.0f, ImGui::GetContentRegionAvail().x - 76));
  const bool enter = ImGui::InputTextWithHint("##search", "love is patient", &app.search_text,
                                              ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine();
  const bool search = kit::small_button("Search");
  // The search runs on Enter or the button, not on each keystroke, and its hits are stored in app
  // for search_hit_cards to draw.
  if (enter || search) search_bible_words(app, app.search_text);
}

// One card per stored hit; a click shows that verse's chapter with it on air. A card's height
// follows its verse's wrapped text, so each verse is its own row shape.
void search_hit_cards(App& app, const Bible& bible) {
  if (app.search_hits.empty()) return;
  kit::wrapped_hint(count_of(app.search_hits.size(), "verse", "verses") + " found. Click one to show it.");
  // Holds a copy of the verse until all rows are drawn, so the deck is replaced outside the card
  // and its pushed id.
  std::optional<Verse> clicked;
  const std::vector<size_t>& hits = app.search_hits;
  // The hit's position in the Bible doubles as the shape key, so a verse found again by another
  // search keeps its measured height. That holds only within one translation, which is why
  // bible_translation_row clears the heights.
  kit::clipped_rows(hits.size(), app.library_lists.search_hit_rows, [&](size_t row) { return hits[row]; },
                    [&](size_t row) {
                      // Returning early leaves the cursor where it was, so clipped_rows notes a
                      // height of 0 for this hit.
                      if (hits[row] >= bible.verses().size()) return;  // past the Bible's end: no card
                      const Verse& v = bible.verses()[hits[row]];
                      ImGui::PushID(static_cast<int>(hits[row]));
                      kit::Card card(kit::plain_card(8.0f));
                      kit::text(fmt::format("{} {}:{}", book_name(v.book), v.chapter, v.verse), 12.5f,
                                ui::colors::gold, ui::Family::Semi);
                      kit::wrapped_text(v.text, 13.0f, ui::colors::light);
                      if (card.end(true, "hit").clicked) clicked = v;
                      ImGui::PopID();
                    });
  if (clicked) show_bible_passage(app, clicked->book, clicked->chapter, clicked->verse, {}, true);
}

}  // namespace

void show_bible_passage(App& app, uint8_t book, uint16_t chapter, std::optional<uint16_t> verse,
                        std::optional<uint16_t> last_verse, bool show_now) {
  // Stored before anything can fail, so the chapter picker follows the request even while Bibles
  // load or when the chapter turns out to be missing.
  app.bible_book = book;
  app.bible_chapter = chapter;
  if (bibles_loading(app)) {
    // There is room for one pending passage, so a later request replaces an earlier one.
    app.bible_load->passage = PassageRequest{book, chapter, verse, last_verse, show_now};
    return;
  }
  const Bible* bible = selected_bible(app.bibles, app.settings.translation);
  std::optional<PassageDeck> passage;
  if (bible) passage = passage_deck(*bible, book, chapter, verse, last_verse, app.settings.verses_per_slide);
  // Reached both when no Bible is selected and when passage_deck finds nothing. Leaving before
  // replace_deck keeps the current deck as it is.
  if (!passage) {
    push_toast(app, missing_chapter_message(book, chapter), true);
    return;
  }
  // Title and slides are moved out here, so only chosen may still be read from passage afterwards.
  replace_deck(app, std::move(passage->title), std::move(passage->slides), passage->chosen);
  if (!show_now) return;
  // Without a chosen slide the first one is shown. The bounds check covers an empty deck: nothing
  // goes on air then, though the reference is still remembered.
  const size_t i = passage->chosen.value_or(0);
  if (i < app.deck.slides.size()) {
    app.deck.live = i;
    app.deck.selected = i;
    app.deck.scroll_to_selected = true;
    show_slide(app, app.deck.slides[i]);
  }
  // Reached only with show_now true, so browsing with the picker or regrouping slides does not
  // fill the recent list.
  remember_recent(app.recent_references, recent_reference(book, chapter, verse, last_verse));
}

void search_bible_words(App& app, const std::string& words) {
  if (bibles_loading(app)) {
    app.bible_load->search = words;
    return;
  }
  const Bible* bible = selected_bible(app.bibles, app.settings.translation);
  // Replaces the earlier hits even when nothing matches; a missing Bible gives an empty list and
  // therefore the same message as no match.
  app.search_hits = bible ? search_verses(*bible, words, kSearchLimit) : std::vector<size_t>();
  if (app.search_hits.empty()) push_toast(app, "No verses matched those words", false);
}

void bible_tab(App& app) {
  // While loading, only the rows that work without a Bible are drawn; the translation row, the
  // chapter picker and the hit cards need a loaded one.
  if (bibles_loading(app)) {
    // A passage or a search asked for meanwhile is carried out once the Bibles are here.
    kit::wrapped_hint("Loading Bibles…");
    ImGui::Dummy(ImVec2(0, 4));
    ui::section_label("Go to a passage");
    bible_reference_row(app);
    recent_passages(app);
    ImGui::Dummy(ImVec2(0, 8));
    ui::section_label("Find words");
    bible_search_row(app);
    return;
  }
  const Bible* bible = selected_bible(app.bibles, app.settings.translation);
  if (bible == nullptr) {
    kit::wrapped_hint("No Bible is loaded.");
    return;
  }
  bible_translation_row(app);
  bible = selected_bible(app.bibles, app.settings.translation);  // the combo may have changed it
  ImGui::Dummy(ImVec2(0, 4));
  ui::section_label("Go to a passage");
  bible_reference_row(app);
  bible_chapter_picker(app, *bible);
  recent_passages(app);
  ImGui::Dummy(ImVec2(0, 8));
  ui::section_label("Find words");
  bible_search_row(app);
  search_hit_cards(app, *bible);
}

}  // namespace vesperine
