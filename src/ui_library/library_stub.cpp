// Placeholder bodies until the library column is built.
#include "app/app.h"
#include "ui_library/library_column.h"

namespace vesperine {

void library_column(App&) {}
void show_bible_passage(App&, uint8_t, uint16_t, std::optional<uint16_t>, std::optional<uint16_t>, bool) {}
void slide_editor_window(SlideEditor&, SlideEditorFlags&) {}

}  // namespace vesperine
