// The On-air graphics tab: five cards editing copies of the overlays, one edit a frame.
#include "ui_graphics/graphics_tab.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "ui_graphics/graphics_rules.h"
#include "ui_graphics/picture_dialog.h"
#include "ui_kit/cards.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"

namespace vesperine {

namespace {


// The header of an on-air item's card. An item that is on but not shown whole says so in place
// of its summary (and, open, at the top of the card); one waiting for room has the waiting dot
// instead of the on-air one.
bool header(bool open, std::string_view title, bool visible, const std::string& summary, bool& toggle,
            const NotShownWhole& not_shown = {}) {
  bool pill = false;
  // Waiting for room takes precedence over the visible state, so an item that is switched on but
  // not drawn does not look as if it were on air.
  const ImU32 dot = not_shown.waiting ? waiting_dot_color() : show_dot_color(visible);
  const bool clicked = card_header(open, title, dot, not_shown.empty() ? summary : not_shown.text,
                                   graphic_show_control(visible, pill));
  // The toggle is only ever set here, not cleared, and the record's own visible flag is left
  // alone: switching on or off is a request that travels with the edit.
  if (pill) toggle = true;
  if (open && !not_shown.empty()) {
    ui::wrapped_label(ui::Family::Proportional, 12.0f, waiting_dot_color(), not_shown.text);
    ui::record_item("not shown whole:", title);
  }
  return clicked;
}

// Options are made by casting 0 to count - 1, so the enumeration must be contiguous from 0 and
// count must not exceed its values.
template <class E, class Label>
void enum_combo(const char* id, float width, E& value, size_t count, Label&& label) {
  ImGui::SetNextItemWidth(width);
  const std::string current(label(value));
  // EndCombo may be called only when BeginCombo returned true, hence the early return for a closed
  // list.
  if (!ImGui::BeginCombo(id, current.c_str())) return;
  for (size_t i = 0; i < count; ++i) {
    const E option = static_cast<E>(i);
    const std::string text(label(option));
    // The index serves as the ID, so two options with the same label would still be told apart.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(text.c_str(), option == value)) value = option;
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

void full_width_input(const char* id, const char* hint, std::string& text) {
  // A width of -FLT_MIN makes ImGui stretch the field to the right edge of the region.
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint(id, hint, &text);
}

// Text lines plus the frame's padding above and below: 4 rows of 16 pixels with a padding of 3
// make 70.
float text_rows_height(int rows) {
  return ImGui::GetTextLineHeight() * static_cast<float>(rows) + ImGui::GetStyle().FramePadding.y * 2;
}

// The fields write straight into the frame's copy, and graphics_tab finds the changes later by
// comparing with its snapshot. Saving a person is only flagged, because the quick list belongs to
// the library and not to the edit.
bool lower_third_card(App& app, GraphicsFrame& frame, bool open, bool& save_person_flag,
                      const OutputsWaiting& waiting) {
  LowerThird& copy = frame.lower_third;
  const bool clicked = header(open, "Lower third", copy.show.visible, lower_third_summary(copy),
                              frame.toggle_lower_third, lower_third_not_shown(copy, waiting));
  if (!open) return clicked;
  show_on_toggle(copy.place);
  ui::WrapRow chips;
  for (size_t i = 0; i < app.library.people.size(); ++i) {
    const Person person = app.library.people[i];
    chips.next(ui::chip_button_size(person.name).x);
    // Several people may share a name, and chips with equal labels would have the same ImGui ID
    // without the index.
    ImGui::PushID(static_cast<int>(i));
    // A chip is lit when both name and title match the copy, so typing in either field puts it
    // out. Pressing it fills both fields and does not put the item on air.
    if (ui::chip_button(person.name == copy.name && person.title == copy.title, person.name)) {
      copy.name = person.name;
      copy.title = person.title;
    }
    ui::hover_text(person.title);
    ImGui::PopID();
  }
  full_width_input("##name", "Name", copy.name);
  // Leaves 60 pixels at the right for the Save button on the same line.
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 60.0f);
  ImGui::InputTextWithHint("##role", "Role or title", &copy.title);
  ImGui::SameLine();
  if (ui::text_button("Save")) save_person_flag = true;
  ui::hover_text("Keep this person in the quick list");
  enum_combo("##lt_style", 110.0f, copy.style, kEnumCount<LowerThirdStyle>, lower_third_style_label);
  ImGui::SameLine();
  enum_combo("##lt_anim", 90.0f, copy.anim, kEnumCount<Anim>, anim_label);
  ImGui::SameLine();
  ui::color_button("##accent", copy.accent);
  ui::hover_text("Accent colour");
  return clicked;
}

bool title_card(GraphicsFrame& frame, bool open) {
  TitleCard& copy = frame.title;
  const bool clicked = header(open, "Title", copy.show.visible, first_line_ellipsis(copy.text, kSummaryChars),
                              frame.toggle_title);
  if (!open) return clicked;
  show_on_toggle(copy.place);
  full_width_input("##title_text", "Main title, e.g. Sunday Service", copy.text);
  full_width_input("##title_sub", "Small line above, e.g. Sermon series", copy.sub);
  // Two chips show one flag, and each sets a fixed value instead of flipping it, so pressing the
  // lit one changes nothing.
  if (ui::chip_button(!copy.centered, "Corner")) copy.centered = false;
  ImGui::SameLine();
  if (ui::chip_button(copy.centered, "Centre")) copy.centered = true;
  ImGui::SameLine();
  enum_combo("##tc_anim", 90.0f, copy.anim, kEnumCount<Anim>, anim_label);
  return clicked;
}

void caption_script_editor(App& app, GraphicsFrame& frame) {
  ui::wrapped_hint("Paste sermon notes or song words, one caption per line. Then press Next line as you go.");
  // Edits the library's script in place, so typing here does not by itself cause a graphics edit.
  ImGui::InputTextMultiline("##script_text", &app.library.caption_script, ImVec2(-FLT_MIN, text_rows_height(4)));
  // Split after the input field has run, so the count and the next line already include what was
  // typed in this frame.
  const std::vector<std::string> lines = caption_script_lines(app.library.caption_script);
  const size_t count = lines.size();
  if (ui::text_button("Next line \u25B6")) {
    const ScriptStep step = next_script_line(lines, app.caption_script_pos);
    // An empty script gives no line, and a caption already requested in this frame is then left as
    // it is.
    if (step.line) frame.new_line = step.line;
    app.caption_script_pos = step.position;
  }
  ImGui::SameLine();
  if (ui::text_button("Restart")) app.caption_script_pos = 0;
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  // The stored position can exceed the count after lines are deleted: position 5 in a script of 3
  // lines shows as 3/3.
  ui::muted_label(std::to_string(std::min(app.caption_script_pos, count)) + "/" + std::to_string(count));
  // The check also guards the index; at the end of the script there is no next line to preview.
  if (app.caption_script_pos < count) ui::muted_label("Next: " + lines[app.caption_script_pos]);
}

bool captions_card(App& app, GraphicsFrame& frame, bool open, size_t script_lines,
                   const OutputsWaiting& waiting) {
  Caption& copy = frame.caption;
  const bool clicked = header(open, "Captions", copy.show.visible, captions_summary(copy, script_lines),
                              frame.toggle_caption, captions_not_shown(copy, waiting));
  if (!open) return clicked;
  show_on_toggle(copy.place);
  ImGui::SetNextItemWidth(-FLT_MIN);
  const bool enter = ImGui::InputTextWithHint("##caption_input", "Type and press Enter to caption live",
                                              &app.caption_input, ImGuiInputTextFlags_EnterReturnsTrue);
  ui::record_item("caption_input");
  if (enter) {
    // A blank input sends nothing and is left in the field; the text is cleared only once a line
    // has been taken from it.
    if (auto line = caption_line_from_input(app.caption_input)) {
      frame.new_line = std::move(line);
      app.caption_input.clear();
    }
    // Enter lets go of the field; take it back at once, also for a held Enter's repeats on the
    // emptied field, or the next letters would go to the presentation keys.
    ImGui::SetKeyboardFocusHere(-1);
  }
  ui::check_box("Large", &copy.large);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Clear after");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(64.0f);
  ui::guarded_drag("##auto_clear", copy.auto_clear, 0.2f, 0.0f, 60.0f, "%.0f s");
  ImGui::SameLine();
  if (ui::text_button("Clear")) frame.clear_captions = true;
  ImGui::PushFont(ui::font(ui::Family::Proportional, 13.0f));
  // ImGui builds the ID from the part after "###" alone, so the visible title can change without
  // closing the section.
  const bool script_open = ImGui::CollapsingHeader("Prepared script###script");
  ImGui::PopFont();
  if (script_open) caption_script_editor(app, frame);
  return clicked;
}

bool ticker_card(GraphicsFrame& frame, bool open) {
  Ticker& copy = frame.ticker;
  // The summary shows the first line that is not blank, while the field below holds two rows and
  // accepts line breaks.
  const bool clicked = header(open, "Ticker", copy.show.visible, first_line_ellipsis(copy.text, kSummaryChars),
                              frame.toggle_ticker);
  if (!open) return clicked;
  show_on_toggle(copy.place);
  ImGui::InputTextMultiline("##ticker_text", &copy.text, ImVec2(-FLT_MIN, text_rows_height(2)));
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Speed");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ui::kSliderWidth);
  ui::guarded_slider("##speed", copy.speed, 30.0f, 240.0f, "%.0f");
  ImGui::SameLine();
  ui::color_button("##ticker_color", copy.color);
  return clicked;
}

void choose_logo_picture(App& app) {
  // A receiver still present means a dialog has not answered yet, so a second press is ignored
  // instead of opening another one.
  if (app.logo_picker_rx) return;
  auto started = start_picture_dialog();
  if (!started) {
    push_toast(app, started.error(), true);
    return;
  }
  // From here poll_logo_picker waits for the answer, and the tab goes on drawing meanwhile.
  app.logo_picker_rx = std::move(*started);
}

bool logo_card(App& app, GraphicsFrame& frame, bool open) {
  LogoBug& copy = frame.logo;
  const bool clicked = header(open, "Logo & live badge", copy.show.visible, logo_summary(copy), frame.toggle_logo);
  if (!open) return clicked;
  show_on_toggle(copy.place);
  full_width_input("##logo_text", "Church name", copy.text);
  ui::check_box("Red LIVE badge while streaming", &copy.live_badge);
  ImGui::AlignTextToFramePadding();
  ui::muted_label(copy.image ? file_display_name(*copy.image) : std::string("No picture (uses the name)"));
  ImGui::SameLine();
  // The choice does not go through this frame's copy; poll_logo_picker hands the path to the
  // engine once the dialog has answered.
  if (ui::text_button("Picture\u2026")) choose_logo_picture(app);
  if (copy.image) {
    ImGui::SameLine();
    // Clearing the copy is enough: the record then differs from the snapshot and goes out with the
    // edit, and the card falls back to the name.
    if (ui::text_button("\u2715")) copy.image.reset();
  }
  return clicked;
}

}  // namespace

// Flips the two outputs independently, so both may be off and the item is then placed nowhere. It
// changes the caller's record directly and depends on that record being sent later.
void show_on_toggle(Where& place) {
  ImGui::PushID("show_on");
  ImGui::AlignTextToFramePadding();
  ui::muted_label("Show on");
  ImGui::SameLine();
  if (ui::chip_button(place.screen, "Screen")) place.screen = !place.screen;
  ui::hover_text("Show on the in-church screen");
  ImGui::SameLine();
  if (ui::chip_button(place.stream, "Stream")) place.stream = !place.stream;
  ui::hover_text("Show on the live stream and recording");
  ImGui::PopID();
}

// Takes at most one answer per call without blocking, so it has to be called again and again while
// a dialog is open.
void poll_logo_picker(App& app) {
  if (!app.logo_picker_rx) return;
  RecvStatus status = RecvStatus::Empty;
  auto answer = app.logo_picker_rx->try_recv(&status);
  if (!answer) {
    // Empty means the dialog is still open and the receiver is kept. Closed means no answer can
    // come any more; without the reset the picture button would stay blocked.
    if (status == RecvStatus::Closed) app.logo_picker_rx.reset();
    return;
  }
  // Dropped before the answer is examined, so that an error, a cancelled dialog and an unusable
  // picture all leave the button ready for another try.
  app.logo_picker_rx.reset();
  if (!*answer) {
    push_toast(app, answer->error(), true);
    return;
  }
  const std::optional<std::string>& path = answer->value();
  if (!path) return;  // cancelled
  // The path is checked before the engine gets it, so a picture that cannot be used gives a
  // message and leaves the current logo in place.
  const Result<std::string> usable = usable_picture_path(*path);
  if (!usable) {
    push_toast(app, usable.error(), true);
    return;
  }
  app.engine->set_logo_image(*usable);
}

// Draws the cards over copies of one snapshot and sends what came of them at the end. The
// comparison must use that same snapshot: a newer one could make changes from elsewhere look like
// edits made here.
void graphics_tab(App& app) {
  const LiveState snapshot = app.engine->snapshot();
  GraphicsFrame frame = GraphicsFrame::from(snapshot);
  // Counted before the cards run, so the captions summary follows a change to the script one frame
  // later.
  const size_t script_lines = caption_script_lines(app.library.caption_script).size();
  // What the outputs could not show of the items that are on, as their last render found it.
  const OutputsWaiting waiting = app.engine->stats().waiting;
  bool save_person_flag = false;
  CardStack cards(app.open_cards, RightTab::Graphics);
  cards.card("Lower third", [&](bool open) { return lower_third_card(app, frame, open, save_person_flag, waiting); });
  // Saved after the card has been drawn, with the name and title as they stand after this frame's
  // typing. A blank name or a person already listed is silently ignored.
  if (save_person_flag) save_person(app.library.people, frame.lower_third.name, frame.lower_third.title);
  cards.card("Title", [&](bool open) { return title_card(frame, open); });
  cards.card("Captions", [&](bool open) { return captions_card(app, frame, open, script_lines, waiting); });
  cards.card("Ticker", [&](bool open) { return ticker_card(frame, open); });
  cards.card("Logo & live badge", [&](bool open) { return logo_card(app, frame, open); });
  cards.finish();
  // Comes after the last card, so that toggles, typed changes and a new caption from the same
  // frame travel in one edit.
  if (auto edit = graphics_edit_for(snapshot, frame)) app.engine->apply_graphics_edit(*edit);
}

}  // namespace vesperine
