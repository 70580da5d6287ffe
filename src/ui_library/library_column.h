// The library column (Bible, songs and slides, media, breaks and ads) and the slide editor.
// UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vesperine {

struct App;
struct SlideEditor;

void library_column(App& app);
// Makes the deck from a chapter of the selected translation with `verse` selected; with
// `show_now` the selected slide goes on the outputs and the reference becomes recent.
void show_bible_passage(App& app, uint8_t book, uint16_t chapter, std::optional<uint16_t> verse,
                        std::optional<uint16_t> last_verse, bool show_now);
// Searches the selected translation for `words` and keeps the hits (App.search_hits); tells
// when nothing matched.
void search_bible_words(App& app, const std::string& words);

struct SlideEditorFlags {
  bool save = false;
  bool keep_open = true;
  bool remove = false;
};
// The body of the "Edit slides" window; edits the copy and sets the flags only.
void slide_editor_window(SlideEditor& editor, SlideEditorFlags& flags);

}  // namespace vesperine
