// The body of the "Edit slides" window: title and kind, author, the slides' text and the
// Save / Cancel / Delete buttons. It changes only the working copy and the flags; the App's
// update stores or deletes the item afterwards.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <string_view>

#include "app/app_types.h"
#include "app/theme.h"
#include "ui_kit/panel_kit.h"
#include "ui_kit/widgets.h"
#include "ui_library/library_column.h"
#include "util/wording.h"

namespace vesperine {
namespace {

// The kind combo's closed text: the three kinds an item can be made, "Other" for the rest.
std::string_view kind_name(SlideKind kind) {
  switch (kind) {
    case SlideKind::Lyrics: return "Song lyrics";
    case SlideKind::Announcement: return "Announcement";
    case SlideKind::Title: return "Titles";
    default: return "Other";
  }
}

constexpr std::array<SlideKind, 3> kKindOptions = {SlideKind::Lyrics, SlideKind::Announcement, SlideKind::Title};

void row_label(std::string_view text) {
  ImGui::AlignTextToFramePadding();
  kit::text(text, 13.0f, ui::colors::light);
  ImGui::SameLine();
}

void slide_editor_kind_row(Song& item) {
  row_label("Title");
  ImGui::SetNextItemWidth(260);
  ImGui::InputText("##title", &item.title);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(150);
  if (ImGui::BeginCombo("##kind", std::string(kind_name(item.kind)).c_str())) {
    for (SlideKind kind : kKindOptions) {  // slide_kind_options
      if (ImGui::Selectable(std::string(kind_name(kind)).c_str(), item.kind == kind)) item.kind = kind;
    }
    ImGui::EndCombo();
  }
}

void slide_editor_author_field(Song& item) {
  row_label("Author");
  ImGui::SetNextItemWidth(260);
  ImGui::InputTextWithHint("##author", "optional", &item.author);
}

void slide_editor_text_field(Song& item) {
  const float rows_height = ImGui::GetTextLineHeight() * 16 + ImGui::GetStyle().FramePadding.y * 2;
  ImGui::BeginChild("lyrics_scroll", ImVec2(0, std::min(360.0f, rows_height + 4)), false);
  ImGui::InputTextMultiline("##lyrics", &item.lyrics, ImVec2(-FLT_MIN, rows_height));
  ImGui::EndChild();
}

void slide_editor_buttons(const Song& item, bool existing, SlideEditorFlags& flags) {
  if (ui::action_button("Save", ui::colors::gold, ui::colors::dark, 90, 32)) flags.save = true;
  kit::log_item("Save");
  ImGui::SameLine();
  if (ui::action_button("Cancel", ui::rgb(46, 51, 66), ui::colors::light, 90, 32)) flags.keep_open = false;
  kit::log_item("Cancel");
  if (existing) {
    ImGui::SameLine();
    if (ui::action_button("Delete", ui::rgb(90, 30, 34), ui::colors::light, 90, 32)) flags.remove = true;
    kit::log_item("Delete");
  }
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  kit::text(count_of(song_to_slides(item).size(), "slide", "slides"), 13.0f, ui::colors::muted);
}

}  // namespace

void slide_editor_window(SlideEditor& editor, SlideEditorFlags& flags) {
  Song& item = editor.item;
  slide_editor_kind_row(item);
  slide_editor_author_field(item);
  kit::wrapped_hint("One slide per paragraph. A blank line starts a new slide. A first line like [Verse 2] names the slide.");
  slide_editor_text_field(item);
  ImGui::Dummy(ImVec2(0, 6));
  slide_editor_buttons(item, editor.mode == SlideEditorMode::EditItem, flags);
}

}  // namespace vesperine
