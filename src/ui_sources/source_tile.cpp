/*
 * Draws one media source as a clickable tile: its picture when a texture is at hand, otherwise a
 * line of state text, with the on-air badge and the border painted on top. source_tile first asks
 * tile_texture for a texture from app.source_thumbs, and only when that gives none does facts_of
 * collect what tile_state needs to choose the words. Camera and video textures are just looked up
 * in that map, while stills of library pictures are made here and stored in it. The map and
 * app.still_made_frame are shared by all tiles, so a still made for one tile makes the others wait
 * for a later frame.
 */
#include "ui_sources/source_tile.h"

#include <imgui.h>

#include <string>

#include "app/app.h"
#include "app/fonts.h"
#include "app/theme.h"
#include "capture/screen_access.h"
#include "media/media.h"
#include "ui_kit/panel_widgets.h"
#include "ui_sources/sources_rules.h"
#include "util/resize_rgba.h"

namespace vesperine {

namespace {

constexpr float kRounding = 6.0f;
constexpr float kBandHeight = 22.0f;
constexpr float kStateText = 12.0f;
constexpr float kBandText = 11.0f;
constexpr float kBadgeText = 10.5f;

ImU32 tone_color(TileTone tone) {
  switch (tone) {
    case TileTone::Amber: return ui::colors::gold;
    case TileTone::Red: return ui::colors::live_red;
    case TileTone::Muted: break;
  }
  return ui::colors::muted;
}

// Wrapping is off (the 0) and the width limit is huge, so long text stays on one line and spills
// evenly over both sides. In a box 100 wide, text 40 wide starts 30 from the left edge.
void centred_text(ImDrawList* list, ImFont* font, float size, ImVec2 min, ImVec2 max, ImU32 color,
                  std::string_view text) {
  const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, text.data(), text.data() + text.size());
  list->AddText(font, size, ImVec2(min.x + (max.x - min.x - extent.x) * 0.5f, min.y + (max.y - min.y - extent.y) * 0.5f),
                color, text.data(), text.data() + text.size());
}

// The tile's texture, making a library picture's still when its turn comes.
const GlTexture* tile_texture(App& app, const Background& source, bool big, bool& picture_failed) {
  // An entry can exist without a usable texture, so a missing entry, an empty pointer and an
  // invalid texture all count as "nothing to draw".
  const auto find = [&](const std::string& key) -> const GlTexture* {
    const auto it = app.source_thumbs.find(key);
    if (it == app.source_thumbs.end() || !it->second.texture || !it->second.texture->valid()) return nullptr;
    return it->second.texture.get();
  };
  if (const auto* image = source.get_if<Background::Image>()) {
    // The "img:" prefix keeps pictures apart from device and video keys; prune_stills in the
    // sources list relies on it to find them.
    const std::string key = "img:" + image->path;
    if (const GlTexture* texture = find(key)) return texture;
    const PictureLookup lookup = app.engine->pictures().get_picture(image->path);
    // Failed means decoding has finished without a picture. While decoding is still under way this
    // stays false and the tile says "Starting…".
    picture_failed = lookup.decoded && !lookup.picture;
    // Without a window there is nowhere to show a still; one still a frame keeps frames short.
    if (!lookup.picture || !app.host || app.still_made_frame == app.frame_count) return nullptr;
    // The frame is claimed before the still is made, so a picture that yields an empty still also
    // uses up this frame's turn.
    app.still_made_frame = app.frame_count;
    const Thumb still = still_picture(*lookup.picture);
    if (still.rgba.empty()) return nullptr;
    Thumbnail& thumb = app.source_thumbs[key];
    thumb.texture = std::make_unique<GlTexture>();
    thumb.texture->upload(still.rgba.data(), static_cast<int>(still.width), static_cast<int>(still.height));
    return find(key);
  }
  const std::optional<std::string> key = preview_source_key(source);
  if (!key) return nullptr;
  // The preview prefers the large texture under "big:" and falls back to the small one, so it has
  // something to show until the large one exists.
  if (big) {
    if (const GlTexture* texture = find("big:" + *key)) return texture;
  }
  return find(*key);
}

TileFacts facts_of(App& app, const Background& source, const std::optional<std::string>& key, bool big) {
  TileFacts facts;
  // Pictures must leave here: preview_source_key gives them no key, and the lines below
  // dereference it.
  if (source.is<Background::Image>()) {
    facts.kind = TileKind::Picture;
    return facts;
  }
  Media& media = app.engine->media();
  facts.kind = source.is<Background::Video>() ? TileKind::Video : TileKind::Camera;
  if (const auto* camera = source.get_if<Background::Camera>()) facts.screen = is_screen_id(camera->id);
  facts.screen_access = screen_access_allowed();
  facts.current_screen = media.is_current_screen(*key);
  // Cameras run while the panel is open; a video only while it is the one previewed.
  facts.requested = big || facts.kind == TileKind::Camera ||
                    (app.preview_source && *app.preview_source == source);
  facts.has_error = media.source_error(*key).has_value();
  const SourceWait wait = media.source_waiting(*key);
  facts.waiting = wait.waiting;
  facts.waiting_seconds = wait.seconds;
  return facts;
}

}  // namespace

Thumb still_picture(const Picture& picture) {
  Thumb still;
  // The buffer must hold four bytes a pixel, so 1920x1080 needs 8,294,400 bytes. The cast makes
  // the product 64 bits wide on 64-bit systems, where large dimensions would otherwise wrap and
  // pass the check. A picture that fails gives an empty Thumb, which tile_texture treats as no
  // still.
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height * 4) {
    return still;
  }
  still.width = kStillWidth;
  still.height = kStillHeight;
  still.rgba.resize(static_cast<size_t>(kStillWidth) * kStillHeight * 4);
  resize_rgba(picture.pixels.data(), picture.width, picture.height, still.rgba.data(), kStillWidth,
              kStillHeight);
  return still;
}

bool source_tile(App& app, const LiveState& live, const Background& source, bool big, bool selected, float width,
                 float height) {
  // ImGui asserts on an invisible button with a zero side, so a collapsed column still gets a 1x1
  // tile.
  const ImVec2 size(std::max(width, 1.0f), std::max(height, 1.0f));
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // The button reserves the space and takes the mouse; everything after it is painted over the
  // same rectangle through the draw list and does not move the cursor.
  const bool clicked = ImGui::InvisibleButton("##tile", size);
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, ui::rgb(0, 0, 0), kRounding);

  const std::optional<std::string> key = preview_source_key(source);
  bool picture_failed = false;
  if (const GlTexture* texture = tile_texture(app, source, big, picture_failed)) {
    list->AddImageRounded(texture->imgui_id(), min, max, ImVec2(0, 0), ImVec2(1, 1), ui::rgb(255, 255, 255),
                          kRounding);
    // A stored texture can outlast the running source, and this band tells the operator that the
    // image is not live. Library pictures have no key and so get no band.
    if (key && !app.engine->media().is_current_screen(*key)) {
      const ImVec2 band(min.x, max.y - kBandHeight);
      list->AddRectFilled(band, max, ui::rgb(0, 0, 0, 170), kRounding, ImDrawFlags_RoundCornersBottom);
      centred_text(list, ui::font(ui::Family::Proportional, kBandText), kBandText, band, max, ui::colors::light,
                   "Still picture \u00B7 click to view live");
    }
  } else {
    TileFacts facts = facts_of(app, source, key, big);
    // Only tile_texture learns that decoding failed, so the flag is added after facts_of has
    // filled in the rest.
    facts.picture_failed = picture_failed;
    const TileText state = tile_state(facts);
    centred_text(list, ui::font(ui::Family::Proportional, kStateText), kStateText, min, max, tone_color(state.tone),
                 state.text);
  }

  if (const auto badge = tile_badge(source, live)) {
    const ImVec2 badge_min(min.x + 6, min.y + 6);
    const ImVec2 badge_max(badge_min.x + (big ? 90.0f : 74.0f), badge_min.y + 18.0f);
    list->AddRectFilled(badge_min, badge_max, ui::colors::live_red, 4.0f);
    centred_text(list, ui::font(ui::Family::Bold, kBadgeText), kBadgeText, badge_min, badge_max,
                 ui::rgb(255, 255, 255), *badge);
  }

  if (selected) {
    list->AddRect(min, max, ui::colors::gold, kRounding, 0, 2.0f);
  } else if (hovered) {
    list->AddRect(min, max, ui::colors::gold_dim, kRounding, 0, 1.0f);
  } else {
    list->AddRect(min, max, ui::colors::line, kRounding, 0, 1.0f);
  }
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return clicked;
}

}  // namespace vesperine
