// The status line at the bottom of the main window: FFmpeg's readiness (or its search), how the compositor
// keeps up, the live stream's state, a media problem and the key reminder. Rebuilt every frame
// from copies taken one lock at a time; it keeps nothing of its own.
#include <imgui.h>

#include <string>

#include "app/actions.h"
#include "app/app.h"
#include "app/theme.h"
#include "media/media.h"
#include "ui_outputs/bar_pieces.h"
#include "ui_outputs/panels.h"
#include "ui_outputs/row_layout.h"
#include "ui_outputs/status_texts.h"
#include "ui_outputs/stream_part.h"
#include "ui_kit/fit_text.h"
#include "ui_kit/panel_widgets.h"
#include "app/ffmpeg_search.h"
#include "util/time.h"

namespace vesperine {

namespace {

constexpr ImU32 kGreen = ui::rgb(61, 214, 140);
constexpr ImU32 kAmber = ui::rgb(224, 178, 82);
constexpr ImU32 kRed = ui::rgb(229, 72, 77);
constexpr ImU32 kMuted = ui::rgb(150, 155, 172);
constexpr float kTextSize = 12.0f;

void dot(RowLayout& row, ImU32 color) {
  row.place(ImVec2(10, 10));
  state_dot(color);
}

void text(RowLayout& row, ImU32 color, std::string_view value) {
  row.place(text_size(ui::Family::Proportional, kTextSize, value));
  colored_text(ui::Family::Proportional, kTextSize, color, value);
}

void separator(RowLayout& row) {
  const float height = text_size(ui::Family::Proportional, kTextSize, "M").y;
  row.place(ImVec2(1, height));
  vertical_separator(height);
}

// A text styled as a link; true when clicked.
bool link(RowLayout& row, std::string_view value) {
  const ImVec2 size = text_size(ui::Family::Proportional, kTextSize, value);
  row.place(size);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("ffmpeg_link", size);
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImFont* f = ui::font(ui::Family::Proportional, kTextSize);
  const ImU32 color = hovered ? ui::colors::light : kAmber;
  list->AddText(f, f->FontSize, p, color, value.data(), value.data() + value.size());
  list->AddLine(ImVec2(p.x, p.y + size.y - 0.5f), ImVec2(p.x + size.x, p.y + size.y - 0.5f), color);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return clicked;
}

ImU32 tone_color(StreamPart::Tone tone) {
  switch (tone) {
    case StreamPart::Tone::Amber: return kAmber;
    case StreamPart::Tone::Error: return kRed;
    case StreamPart::Tone::Muted: break;
  }
  return kMuted;
}

// The stream's text, and beside it its aside. A text too long for the row (a failure with what to
// do about it) is shortened after a whole word, the aside kept in view, and shown whole on hover.
void stream_text(RowLayout& row, const StreamPart& part, float right_edge) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float room = right_edge - row.edge() - spacing;
  if (!part.aside.empty()) {
    room -= 2 * spacing + 1 + text_size(ui::Family::Proportional, kTextSize, part.aside).x;
  }
  const std::string shown = ui::shorten_to_width(part.text, room, [](std::string_view t) {
    return text_size(ui::Family::Proportional, kTextSize, t).x;
  });
  text(row, tone_color(part.tone), shown);
  if (shown != part.text) ui::hover_text(part.text);
  if (!part.aside.empty()) {
    separator(row);
    text(row, kMuted, part.aside);
  }
}

void status_line(App& app, ImVec2 origin, ImVec2 size) {
  const EngineStats stats = app.engine->stats();
  RowLayout row(RowLayout::Direction::LeftToRight, origin.x, origin.y, size.y, ImGui::GetStyle().ItemSpacing.x);
  if (!app.ffmpeg && ffmpeg_search_running(app)) {
    dot(row, kMuted);
    text(row, kMuted, kFfmpegSearching);
  } else if (!app.ffmpeg) {
    dot(row, kAmber);
    if (link(row, kFfmpegMissingLink)) {
      app.setup_open = true;
      app.setup_tab = SetupTab::QualityFfmpeg;
    }
  } else {
    dot(row, kGreen);
    text(row, kMuted, ffmpeg_ready_text(app.ffmpeg->version));
  }
  separator(row);
  const auto canvas = app.engine->snapshot().canvas;
  // A compositor that stopped rendering shows 0 fps, not the last rate it reached.
  const float fps = compositor_stalled(stats, now_s()) ? 0.0f : stats.fps;
  text(row, kMuted, stats_text(canvas[0], canvas[1], fps, stats.draw_ms));

  if (const std::optional<StreamPart> part = stream_part(app)) {
    separator(row);
    dot(row, part->red_dot ? kRed : kAmber);
    stream_text(row, *part, origin.x + size.x);
  }

  // The newest message of a source on an output: one no longer shown leaves the line.
  const std::optional<SourceMessage> message = app.engine->media().newest_on_air_message();
  const std::string media = media_problem_text(message ? std::optional<std::string>(message->text) : std::nullopt);
  if (!media.empty()) {
    separator(row);
    text(row, kAmber, media);
  }

  RowLayout right(RowLayout::Direction::RightToLeft, origin.x + size.x, origin.y, size.y,
                  ImGui::GetStyle().ItemSpacing.x);
  if (right.edge() - text_size(ui::Family::Proportional, 12, kKeyHint).x > row.edge()) key_hint(right);
}

}  // namespace

void status_bar(App& app) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 size = ImGui::GetContentRegionAvail();
  status_line(app, origin, size);
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(size);
}

}  // namespace vesperine
