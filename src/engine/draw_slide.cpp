// Slides of every kind in the output's look and layout: the full-area text (lyrics, scripture,
// announcements and titles), the lower-third band, and media slides.
#include <algorithm>
#include <cmath>

#include "engine/layers.h"
#include "engine/text_layout.h"
#include "media/source_keys.h"
#include "util/text.h"

namespace vesperine {

namespace {

constexpr Rgb kGold{224, 178, 82};
constexpr Rgb kDarkRgb{16, 18, 28};
constexpr Rgb kBlackRgb{0, 0, 0};

// The slide's text, in capitals for lyrics when the look asks for it.
std::string slide_text(const Slide& slide, const Look& look) {
  if (slide.kind == SlideKind::Lyrics && look.uppercase_lyrics) return to_upper(slide.text);
  return slide.text;
}

void draw_media_slide(Canvas& canvas, FrameBuffer& frame, const Slide& slide,
                      const Placement& placement, RenderSources& sources) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float a = placement.alpha;
  fill_rect(frame, kBlackRgb, placement.dx, placement.dy, W, H, a);
  if (!slide.media) return;
  if (const auto* image = slide.media->get_if<MediaRef::Image>()) {
    const FittedPicturePtr picture =
        canvas.load_picture_cached(sources, image->path, PictureMode::Fit);
    if (!picture) return;
    blit_image(frame, picture->pixels, picture->width, picture->height,
               round_coord(placement.dx + (W - static_cast<float>(picture->width)) * 0.5f),
               round_coord(placement.dy + (H - static_cast<float>(picture->height)) * 0.5f), a,
               picture->has_alpha ? ImageAlpha::Use : ImageAlpha::Ignore);
  } else if (const auto* video = slide.media->get_if<MediaRef::Video>()) {
    draw_source_full(canvas, frame,
                     video_source_key(video->path, video->looping ? 1 : 0, video->sound ? 1 : 0),
                     placement, sources);
  }
}

struct Area {
  float x, y, w, h;
};

void draw_box(FrameBuffer& frame, const Area& area, float width, float top, float height, float s,
              float alpha) {
  fill_rounded_rect(frame, kBlackRgb, area.x + (area.w - width) * 0.5f, top, width, height,
                    18.0f * s, 0.5f * alpha);
}

void draw_full_area(Canvas& canvas, FrameBuffer& frame, const Slide& slide, const Look& look,
                    const Placement& placement) {
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  const Area area{canvas.text_area[0] + placement.dx, canvas.text_area[1] + placement.dy,
                  canvas.text_area[2], canvas.text_area[3]};
  const float scale = std::clamp(std::isnan(look.size) ? 1.0f : look.size, 0.5f, 1.8f);
  const float margin = 0.08f * area.w;
  const float iw = area.w - 2.0f * margin;
  const float a = placement.alpha;
  const TextStyle style =
      text_style(a, look.color, look.shadow || canvas.force_shadow, look.outline);
  TextRenderer& text = canvas.text();
  const size_t font = look_font(look.font);
  const float text_x = area.x + margin;

  switch (slide.kind) {
    case SlideKind::Lyrics: {
      const TextBlock block = canvas.fit_text(font, slide_text(slide, look), iw, 0.72f * area.h,
                                              66.0f * s * scale, 24.0f * s);
      const float h = block_height(block);
      const float y = area.y + (area.h - h) * 0.5f;
      if (look.boxed)
        draw_box(frame, area, 80.0f * s + widest_line(block), y - 30.0f * s, h + 60.0f * s, s, a);
      text.draw_text_with_effects(frame, block, TextAlign::Center, style, text_x, y, iw);
      if (!slide.caption.empty()) {
        // Lifted clear of the ticker and the captions where they would cover it.
        LowerTexts lower = canvas.lower_texts;
        lower[LowerText::Credit] = credit_line_of(canvas, slide, look, H);
        text.draw_text_block(frame, kFontFigtree, slide.caption, TextAlign::Center, 18.0f * s,
                             area.x + area.w * 0.5f,
                             area.y + area.h - 44.0f * s + lower.lift(LowerText::Credit, s),
                             text_style(0.55f * a, look.color));
      }
      break;
    }
    case SlideKind::Scripture: {
      const float r = 30.0f * s * std::min(scale, 1.3f);
      const TextBlock block = canvas.fit_text(font, slide.text, iw, 0.74f * area.h - r - 22.0f * s,
                                              64.0f * s * scale, 22.0f * s);
      const float h = block_height(block);
      const float total = h + 22.0f * s + 1.2f * r;
      const float y = area.y + (area.h - total) * 0.5f - 0.02f * area.h;
      if (look.boxed) {
        draw_box(frame, area, 80.0f * s + std::max(widest_line(block), 0.4f * area.w),
                 y - 34.0f * s, total + 68.0f * s, s, a);
      }
      text.draw_text_with_effects(frame, block, TextAlign::Center, style, text_x, y, iw);
      const float yc = y + h + 22.0f * s;
      fill_rect(frame, kGold, area.x + area.w * 0.5f - 24.0f * s, yc - 8.0f * s, 48.0f * s,
                2.0f * std::max(s, 1.0f), 0.9f * a);
      text.draw_text_block(frame, kFontFigtreeSemiBold, slide.caption, TextAlign::Center, r,
                           area.x + area.w * 0.5f, yc,
                           text_style(a, kGold, style.shadow, style.outline));
      break;
    }
    case SlideKind::Announcement:
    case SlideKind::Title: {
      const bool title = slide.kind == SlideKind::Title;
      const std::vector<std::string> lines = split_slide_lines(slide.text);
      std::string rest;
      for (size_t i = 1; i < lines.size(); ++i) {
        if (i > 1) rest += '\n';
        rest += lines[i];
      }
      const TextBlock heading = canvas.fit_text(kFontPlayfair, lines.front(), iw, 0.4f * area.h,
                                                (title ? 96.0f : 74.0f) * s * scale, 28.0f * s);
      const float h1 = block_height(heading);
      TextBlock body;
      float h2 = 0.0f;
      if (!rest.empty()) {
        body = canvas.fit_text(kFontFigtree, rest, 0.9f * iw, 0.35f * area.h,
                               (title ? 40.0f : 38.0f) * s * scale, 18.0f * s);
        h2 = block_height(body);
      }
      const float gap = rest.empty() ? 0.0f : 28.0f * s;
      const float total = h1 + gap + h2;
      const float y = area.y + (area.h - total) * 0.5f;
      if (look.boxed) {
        draw_box(frame, area, 90.0f * s + std::max(widest_line(heading), widest_line(body)),
                 y - 34.0f * s, total + 68.0f * s, s, a);
      }
      text.draw_text_with_effects(frame, heading, TextAlign::Center, style, text_x, y, iw);
      if (!rest.empty()) {
        const float yb = y + h1 + 28.0f * s;
        fill_rect(frame, kGold, area.x + area.w * 0.5f - 30.0f * s, yb - 15.4f * s, 60.0f * s,
                  3.0f * std::max(s, 1.0f), a);
        TextStyle rest_style = style;
        if (title) rest_style.color = kGold;
        text.draw_text_with_effects(frame, body, TextAlign::Center, rest_style, text_x, yb, iw);
      }
      break;
    }
    case SlideKind::Media:
      break;
  }
}

void draw_band(Canvas& canvas, FrameBuffer& frame, const Slide& slide, const Look& look,
               const Placement& placement) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  const float scale = std::clamp(std::isnan(look.size) ? 1.0f : look.size, 0.5f, 1.5f);
  const float x0 = 0.06f * W + placement.dx;
  const float bw = 0.88f * W;
  const float p = 26.0f * s;
  const float bottom = canvas.bottom_line + placement.dy;
  const float a = placement.alpha;
  const size_t font = look_font(look.font);
  const float max_width = bw - 2.0f * p;

  TextBlock block;
  TextAlign align = TextAlign::Left;
  switch (slide.kind) {
    case SlideKind::Scripture:
      block = canvas.fit_text(font, slide.text, max_width, 0.2f * H, 32.0f * s * scale, 16.0f * s);
      break;
    case SlideKind::Lyrics:
      block = canvas.fit_text(font, slide_text(slide, look), max_width, 0.2f * H, 36.0f * s * scale,
                              18.0f * s);
      align = TextAlign::Center;
      break;
    case SlideKind::Announcement:
    case SlideKind::Title: {
      std::string joined;
      for (const std::string& line : split_slide_lines(slide.text)) {
        if (!joined.empty()) joined += "  \u00B7  ";
        joined += line;
      }
      block = canvas.fit_text(kFontFigtreeSemiBold, joined, max_width, 0.16f * H, 36.0f * s * scale,
                              18.0f * s);
      break;
    }
    case SlideKind::Media:
      return;
  }

  const float bh = block_height(block) + 2.0f * p;
  const float yt = bottom - bh;
  const bool pill = slide.kind == SlideKind::Scripture && !slide.caption.empty();
  if (a > 0.3f) canvas.band_top = std::fmin(canvas.band_top, yt - (pill ? 22.0f * s : 0.0f));
  fill_rounded_rect(frame, kDarkRgb, x0, yt, bw, bh, 10.0f * s, 0.84f * a);
  fill_rect(frame, kGold, x0, yt + 10.0f * s, 5.0f * s, bh - 20.0f * s, a);
  canvas.text().draw_text_with_effects(frame, block, align,
                                       text_style(a, look.color, false, look.outline), x0 + p,
                                       yt + p, max_width);
  if (pill) {
    TextRenderer& text = canvas.text();
    const float cw = text.measure_text(kFontFigtreeBold, slide.caption, 20.0f * s);
    const float pill_y = yt - 20.4f * s;
    fill_rounded_rect(frame, kGold, x0 + p, pill_y, cw + 28.0f * s, 34.0f * s, 8.0f * s, a);
    text.draw_text_block(frame, kFontFigtreeBold, slide.caption, TextAlign::Left, 20.0f * s,
                         x0 + p + 14.0f * s, pill_y + 5.0f * s, text_style(a, kDarkRgb));
  }
}

}  // namespace

std::vector<std::string> split_slide_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      // A final line feed adds no line (but an empty text is one empty line).
      if (start < text.size() || lines.empty()) lines.emplace_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

TextRect credit_line_of(Canvas& canvas, const Slide& slide, const Look& look, float H) {
  if (slide.kind != SlideKind::Lyrics || slide.caption.empty() ||
      look.layout == SlideLayout::LowerThird) {
    return {};
  }
  const float s = H / 720.0f;
  const TextBlock block = canvas.wrap_text(kFontFigtree, slide.caption, 18.0f * s, 1e9f);
  return credit_line_rect(canvas.text_area, s, widest_line(block),
                          static_cast<float>(block.lines.size()) * block.line_height);
}

bool slide_is_all_text(const Slide& slide, const Look& look) {
  // Lyrics in the text area: the words and the caption, nothing else.
  return slide.kind == SlideKind::Lyrics && look.layout != SlideLayout::LowerThird && !look.boxed;
}

void draw_slide(Canvas& canvas, FrameBuffer& frame, const Slide& slide, const Look& look,
                const Placement& placement, RenderSources& sources) {
  if (!(placement.alpha > 0.0f)) return;
  const float H = static_cast<float>(frame.height());
  if (placement.clip_mode == 1) {
    set_clip(frame, placement.clip_x0, 0.0f, placement.clip_x1, H);
  } else {
    frame.reset_clip();
  }
  const SlideLayout layout = look.layout;
  if (slide.kind == SlideKind::Media) {
    draw_media_slide(canvas, frame, slide, placement, sources);
  } else if (layout == SlideLayout::LowerThird) {
    draw_band(canvas, frame, slide, look, placement);
  } else {
    // A wipe never cuts a side-by-side slide.
    if (layout == SlideLayout::SideLeft || layout == SlideLayout::SideRight) frame.reset_clip();
    draw_full_area(canvas, frame, slide, look, placement);
  }
  frame.reset_clip();
}

}  // namespace vesperine
