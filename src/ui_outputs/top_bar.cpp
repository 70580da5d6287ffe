// The top bar: the mark and the church's name, the picture mode and transition choices, the
// on-air sound block, and the big buttons that also show the state of the service.
#include <imgui.h>

#include <optional>
#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "ui_kit/panel_widgets.h"
#include "ui_kit/widgets.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/row_layout.h"
#include "ui_outputs/top_bar_texts.h"
#include "util/time.h"

namespace vesperine {

namespace {

constexpr ImU32 kButton = ui::rgb(46, 51, 66);
// Fills the stream button while a stream exists and colours the running REC clock; the deeper red
// below belongs to GO LIVE.
constexpr ImU32 kRed = ui::rgb(229, 72, 77);
constexpr ImU32 kDeepRed = ui::rgb(196, 46, 52);
constexpr ImU32 kWhite = ui::rgb(255, 255, 255);
constexpr ImU32 kFlame = ui::rgb(255, 240, 200);
constexpr float kActionHeight = 38.0f;

// Indexed by the numeric value of Transition, so the order here must follow the enum.
constexpr const char* kTransitionNames[] = {"Cut", "Fade", "Push", "Rise", "Wipe"};

// The Dummy claims the 26 × 30 space, because shapes added to the draw list take up no room in the
// layout. All coordinates are offsets from its top left corner.
void mark(RowLayout& row) {
  row.place(ImVec2(26, 30));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(26, 30));
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float cx = p.x + 13, y0 = p.y, y1 = p.y + 30;
  list->AddCircleFilled(ImVec2(cx, y0 + 9), 6.5f, ui::colors::gold);
  list->AddCircleFilled(ImVec2(cx, y0 + 10.5f), 3.0f, kFlame);
  list->AddRectFilled(ImVec2(cx - 2, y0 + 16), ImVec2(cx + 2, y0 + 26), ui::colors::gold, 1.0f);
  list->AddRectFilled(ImVec2(cx - 8, y1 - 3.5f), ImVec2(cx + 8, y1 - 0.5f), ui::colors::gold, 1.0f);
}

// Height of two items under each other in a group, including the spacing ImGui puts between them.
float stacked_height(float first, float second) { return first + ImGui::GetStyle().ItemSpacing.y + second; }

// The size is worked out before drawing because the row needs it to position the group. The 6
// added to the height is the same 6 the cursor is moved down by, so the two must change together.
void brand_label(const std::string& church_name, RowLayout& row) {
  const ImVec2 name = text_size(ui::Family::Heading, 22, "Vesperine");
  const ImVec2 church = text_size(ui::Family::Proportional, 11.5f, church_name);
  row.place(ImVec2(std::max(name.x, church.x), 6 + stacked_height(name.y, church.y)));
  ImGui::BeginGroup();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 6);
  colored_text(ui::Family::Heading, 22, ui::colors::light, "Vesperine");
  colored_text(ui::Family::Proportional, 11.5f, ui::colors::muted, church_name);
  ImGui::EndGroup();
}

// Stands 12 points shorter than the row; the placed height and the drawn height have to agree.
void separator(RowLayout& row) {
  row.place(ImVec2(1, row.height() - 12));
  vertical_separator(row.height() - 12);
}

// Every labelled group (a caption over controls, the sound block included) is as high as the
// one with the tallest controls, the sound block's 30-point pills, so that their captions stand
// on one line.
constexpr float kTallestGroupControls = 30.0f;
// The 4 is the offset each group moves its cursor down before its caption. The "A" stands for any
// one-line caption, as only its height is used.
float labelled_group_height() {
  return 4 + stacked_height(text_size(ui::Family::Semi, 11.5f, "A").y, kTallestGroupControls);
}

// A section label above a row of controls of the given size.
void labelled_group_place(RowLayout& row, const char* label, ImVec2 controls) {
  // The group is as wide as the wider of caption and controls. Its height never falls below the
  // common one, but controls taller than 30 points make it grow.
  const ImVec2 text = text_size(ui::Family::Semi, 11.5f, label);
  const float height = std::max(labelled_group_height(), 4 + stacked_height(text.y, controls.y));
  row.place(ImVec2(std::max(text.x, controls.x), height));
}

// The chips are drawn from `mirror` and its opposite, so exactly one is lit. A click goes to the
// engine and does not change `mirror` here; the chips follow when a later snapshot reports the new
// mode.
void picture_mode_options(bool mirror, Engine& engine) {
  if (ui::chip_button(mirror, "Same picture")) engine.mirror_on();
  ui::hover_text("The stream shows exactly what is on the church screen");
  ImGui::SameLine();
  if (ui::chip_button(!mirror, "Different pictures")) engine.mirror_off();
  ui::hover_text("Choose separately what the church screen and the stream show");
}

// Measures both chips plus the one item spacing that SameLine puts between them. The labels
// measured here must stay the same as those picture_mode_options draws, or the reserved width no
// longer fits.
void picture_mode_picker(bool mirror, Engine& engine, RowLayout& row) {
  const ImVec2 same = ui::chip_button_size("Same picture"), different = ui::chip_button_size("Different pictures");
  labelled_group_place(row, "Screen & stream",
                       ImVec2(same.x + ImGui::GetStyle().ItemSpacing.x + different.x, same.y));
  ImGui::BeginGroup();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4);
  ui::section_label("Screen & stream");
  picture_mode_options(mirror, engine);
  ImGui::EndGroup();
}

// The loop bound must equal the number of names, and each index is cast straight to a Transition.
// The choice is written through the reference, so it takes effect in the caller's variable at
// once.
void transition_options(Transition& transition) {
  for (int i = 0; i < 5; ++i) {
    const auto value = static_cast<Transition>(i);
    if (ImGui::Selectable(kTransitionNames[i], transition == value)) transition = value;
  }
}

// The 96 points reserved are the width given to the combo below.
void transition_picker(Transition& transition, RowLayout& row) {
  labelled_group_place(row, "Transition", ImVec2(96, ImGui::GetFrameHeight()));
  ImGui::BeginGroup();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4);
  ui::section_label("Transition");
  ImGui::SetNextItemWidth(96);
  // The "##" hides the label and leaves it as the id. EndCombo may only be called when BeginCombo
  // returned true.
  if (ImGui::BeginCombo("##transition", kTransitionNames[static_cast<int>(transition)])) {
    transition_options(transition);
    ImGui::EndCombo();
  }
  ImGui::EndGroup();
}

// The bar's buttons keep a fixed id whatever their text says (clocks, counts, states).
bool action(RowLayout& row, ui::Label label, ImU32 fill, ImU32 text_color, float min_width) {
  // Placing comes before drawing and uses the same minimum width and height, so the button fills
  // exactly the space the row set aside.
  row.place(ui::action_button_size(label.text, min_width, kActionHeight));
  const bool clicked = ui::action_button(label, fill, text_color, min_width, kActionHeight);
  // Recorded straight after the button under its fixed id, for example "top_bar:stream", whatever
  // the label reads.
  ui::record_item("top_bar:", label.id);
  return clicked;
}

// Shows one of three buttons: an ending stream, GO LIVE, or the current stream. A current stream
// wins when an earlier one is also still ending. All three use the id and the switch_click group
// "stream", since one takes the place of another.
void stream_button(App& app, bool compact, double now, RowLayout& row) {
  if (!app.stream && app.ending_stream) {
    // The click result is dropped on purpose: while the end is being sent the button only shows
    // the state, and go_live cannot be reached from here.
    const std::string label = stream_button_label(false, app.ending_stream->state_copy(), now);
    (void)ui::switch_click("stream", action(row, {label, "stream"}, kButton, ui::colors::light, compact ? 0 : 150));
    ui::hover_text("The end of the stream is still being sent. GO LIVE again once it has finished.");
    return;
  }
  if (!app.stream) {
    const std::string label = go_live_label(app.settings.destinations);
    if (ui::switch_click("stream", action(row, {label, "stream"}, kDeepRed, kWhite, compact ? 0 : 128))) go_live(app);
    ui::hover_text("Start streaming to every destination that is switched on");
    return;
  }
  const std::string label = stream_button_label(stream_is_live(app), app.stream->state_copy(), now);
  // A click only raises the question through confirm_end; the stream itself is not ended here.
  if (ui::switch_click("stream", action(row, {label, "stream"}, kRed, kWhite, compact ? 0 : 150))) {
    app.confirm_end = EndQuestion::EndLive;
  }
}

// Without a recording there is one button. Otherwise STOP, PAUSE or RESUME and the running time
// are placed, in that order.
void recording_buttons(App& app, bool compact, double now, RowLayout& row) {
  if (!app.recording) {
    const char* label = compact ? "● REC" : "● RECORD";
    if (ui::switch_click("record", action(row, {label, "record"}, kButton, ui::colors::light, 0))) {
      start_recording(app);
    }
    ui::hover_text("Record the stream picture and sound to a video file");
    return;
  }
  // Held for this frame even if STOP below lets go of App.recording.
  const std::shared_ptr<Encoder> recording = app.recording;
  // State and pause are read before the buttons are handled, so the label, the pause action and
  // the clock all describe the same moment even when STOP is clicked in this frame.
  const EncoderState state = recording->state_copy();
  const bool paused = recording->is_paused();
  // PAUSE is in the same group: it may be the button that lands under the pointer after RECORD.
  if (ui::switch_click("record", action(row, {"■ STOP", "record"}, kButton, ui::colors::light, 78))) {
    stop_recording(app);
  }
  // Both texts share the id "pause". The click sets the opposite of what the label showed, so it
  // does what the operator read.
  const char* pause = paused ? "▶ RESUME" : "❚❚ PAUSE";
  if (ui::switch_click("record", action(row, {pause, "pause"}, kButton, ui::colors::light, 92))) {
    recording->set_paused(!paused);
  }
  ui::hover_text("Pause or resume the recording file");
  // encoder_running_time subtracts the current pause, so the clock stands still, in gold, while
  // the recording is paused.
  const std::string label = "● REC " + encoder_running_time(state, now);
  row.place(text_size(ui::Family::Bold, 14, label));
  colored_text(ui::Family::Bold, 14, paused ? ui::colors::gold : kRed, label);
}

// One snapshot answers both whether the break is visible and when it ends, so the two cannot
// disagree within a frame.
void break_button(App& app, bool compact, double now, RowLayout& row) {
  const LiveState live = app.engine->snapshot();
  if (!live.brk.show.visible) {
    const char* label = compact ? "☕ BREAK" : "☕ START BREAK";
    if (ui::switch_click("break", action(row, {label, "break"}, kButton, ui::colors::gold, 0))) start_break(app);
    ui::hover_text("Show the break screen with ads and a countdown, and play break music");
    return;
  }
  // The minimum width of 150 keeps the button from resizing with the countdown as long as the text
  // needs less than that.
  const std::string label = end_break_label(live.brk.ends_at, now);
  if (ui::switch_click("break", action(row, {label, "break"}, ui::colors::gold, ui::colors::dark, 150))) {
    end_break(app);
  }
}

void projector_button(App& app, bool compact, RowLayout& row) {
  const ButtonTexts texts = projector_button_texts(app.output_modes[0].is_closed(), compact);
  const bool clicked = action(row, {texts.label, "projector"}, kButton, ui::colors::light, 0);
  // Taken after the last action is placed, so it covers the whole group. top_bar_contents reads it
  // in the next frame to see what is left for the sound block; an action added after this one
  // would not be counted.
  app.actions_width = row.used();
  ui::hover_text(texts.hover);
  if (clicked) open_projector(app);
}

// The row is filled from the right edge, so the calls run opposite to what is seen: "Stream setup"
// stands rightmost and the projector button leftmost. The recording group likewise has its clock
// to the left of its buttons.
void top_bar_actions(App& app, bool compact, double now, RowLayout& row) {
  row.space(6);
  row.place(plain_button_size("Stream setup", 13, 26));
  if (plain_button("Stream setup", 13, 26)) app.setup_open = true;
  const char* library = compact ? "Library" : (app.library_visible ? "Hide library" : "Show library");
  row.place(plain_button_size(library, 13, 26));
  // The compact label reads "Library" in both states, so there the last argument passes on whether
  // the column is shown. The wide label already says it by changing between Hide and Show.
  const bool library_clicked = plain_button({library, "library"}, 13, 26, compact && app.library_visible);
  ui::record_item("top_bar:library");
  if (library_clicked) app.library_visible = !app.library_visible;
  ui::hover_text("Show or hide the Bible and library column to give the monitors more room");
  row.space(4);
  stream_button(app, compact, now, row);
  row.space(4);
  recording_buttons(app, compact, now, row);
  row.space(8);
  break_button(app, compact, now, row);
  row.space(4);
  projector_button(app, compact, row);
}

// Fills the bar from both ends: the brand and pickers from the left, the actions from the right,
// and the sound block in what remains. The actions are drawn last, so the width used for them here
// is the one stored in the frame before.
void top_bar_contents(App& app, DrawSoundBlock sound_block, bool compact, double now, ImVec2 origin, ImVec2 size) {
  RowLayout row(RowLayout::Direction::LeftToRight, origin.x, origin.y, size.y, ImGui::GetStyle().ItemSpacing.x);
  row.space(4);
  mark(row);
  brand_label(app.settings.church_name, row);
  row.space(18);
  separator(row);
  row.space(6);
  picture_mode_picker(app.engine->snapshot().mirror, *app.engine, row);
  // The compact bar leaves out the transition picker; the chosen transition stays in force.
  if (!compact) {
    row.space(6);
    transition_picker(app.transition, row);
  }
  row.space(6);
  separator(row);
  row.space(6);

  const float right = origin.x + size.x;
  // Must match the sum in sound_block_form, which takes off actions_width and the 12 points
  // itself. With 700 points after the spacing and 400 of actions, both arrive at 288, which gives
  // the full form.
  const float room = right - row.edge() - ImGui::GetStyle().ItemSpacing.x - app.actions_width - 12;
  const SoundBlock sound = sound_block_form(right - row.edge() - ImGui::GetStyle().ItemSpacing.x, app.actions_width);
  if (sound != SoundBlock::None) {
    // Placed like the other labelled groups, so its heading lines up with their captions.
    const ImVec2 block(room, std::min(size.y, labelled_group_height()));
    row.place(block);
    // ImGui requires EndChild after every BeginChild, whatever it returned, so the result is not
    // tested.
    ImGui::BeginChild("top_bar_sound", block, false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse);
    sound_block(app, sound == SoundBlock::Compact);
    ImGui::EndChild();
  }

  RowLayout actions(RowLayout::Direction::RightToLeft, right, origin.y, size.y, ImGui::GetStyle().ItemSpacing.x);
  top_bar_actions(app, compact, now, actions);
}

}  // namespace

void top_bar(App& app, DrawSoundBlock sound_block) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 size = ImGui::GetContentRegionAvail();
  // A named object, so it lives until the function returns and covers every hover text of the bar.
  const ui::HoverTextsBelow below_the_bar(ImGui::GetWindowPos().y + ImGui::GetWindowHeight());
  // The clock is read once, so the stream, recording and break times in one frame are all worked
  // out from the same moment.
  top_bar_contents(app, sound_block, top_bar_is_compact(size.x), now_s(), origin, size);
  // Declare the row's space so the panel does not grow scroll bars.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(size.x, size.y));
}

}  // namespace vesperine
