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

// A black rectangle the size of the frame goes down first, shifted and faded like the slide, so
// the strips beside a fitted picture are black, and a slide with no media or no loaded picture
// shows black rather than only the background.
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
    // The picture is centred by half the space left over: one 960 wide in a frame 1280 wide starts
    // at 160. An odd remainder gives a half (1280 - 961 = 319, so 159.5), which round_coord
    // settles after the offset is added.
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

// The box is centred across the area by its width: in an area 1280 wide from 0, a box of 800
// starts at 240. Nothing limits the width, so a box wider than the area sticks out equally on both
// sides.
void draw_box(FrameBuffer& frame, const Area& area, float width, float top, float height, float s,
              float alpha) {
  fill_rounded_rect(frame, kBlackRgb, area.x + (area.w - width) * 0.5f, top, width, height,
                    18.0f * s, 0.5f * alpha);
}

// Where a slide's full-area text goes in the area, before a placement's offsets.
struct FullAreaText {
  float text_x = 0.0f;  // the text column's left edge and width
  float iw = 0.0f;
  TextBlock main;  // the lyrics, the verse, or the heading
  float main_y = 0.0f;
  TextBlock second;  // an announcement's or title's further lines
  float second_y = 0.0f;
  float reference_size = 0.0f;  // the scripture's reference line, under the verse
  float reference_y = 0.0f;
  float total = 0.0f;  // the height of all of it, from main_y
};

// draw_full_area and slide_text_of both take their positions from here, so the reported rectangles
// follow any change to sizes or gaps made in this function.
FullAreaText full_area_text(Canvas& canvas, const Slide& slide, const Look& look, const Area& area,
                            float s) {
  // std::clamp passes a NaN through and the font sizes below would become NaN too, so a NaN size
  // counts as 1.
  const float scale = std::clamp(std::isnan(look.size) ? 1.0f : look.size, 0.5f, 1.8f);
  const float margin = 0.08f * area.w;
  FullAreaText out;
  out.iw = area.w - 2.0f * margin;
  out.text_x = area.x + margin;
  const float iw = out.iw;
  const size_t font = look_font(look.font);
  switch (slide.kind) {
    case SlideKind::Lyrics: {
      // The look's size scales only the first of the two font sizes; the second depends on the
      // frame's height alone. With s = 1.5 and a size of 1 they are 99 and 36.
      out.main = canvas.fit_text(font, slide_text(slide, look), iw, 0.72f * area.h,
                                 66.0f * s * scale, 24.0f * s);
      out.total = block_height(out.main);
      out.main_y = area.y + (area.h - out.total) * 0.5f;
      break;
    }
    case SlideKind::Scripture: {
      // The reference grows with the verse only up to 1.3: with s = 1, a size of 1.8 gives 39, not
      // 54. It is settled first because the verse's height limit has to leave room for it.
      const float r = 30.0f * s * std::min(scale, 1.3f);
      out.main = canvas.fit_text(font, slide.text, iw, 0.74f * area.h - r - 22.0f * s,
                                 64.0f * s * scale, 22.0f * s);
      const float h = block_height(out.main);
      // 1.2 * r serves as the height of the reference line, which is not measured here. With s =
      // 1, r = 30, a verse 300 high and an area 720 high from 0, the total is 358, the verse
      // starts at 181 - 14.4 = 166.6 and the reference at 488.6.
      out.total = h + 22.0f * s + 1.2f * r;
      out.main_y = area.y + (area.h - out.total) * 0.5f - 0.02f * area.h;
      out.reference_size = r;
      out.reference_y = out.main_y + h + 22.0f * s;
      break;
    }
    case SlideKind::Announcement:
    case SlideKind::Title: {
      const bool title = slide.kind == SlideKind::Title;
      // split_slide_lines returns at least one line even for an empty text, which lines.front()
      // below depends on.
      const std::vector<std::string> lines = split_slide_lines(slide.text);
      std::string rest;
      // The further lines are joined again to be fitted as one block. Blank lines between others
      // survive: "A", "", "B" gives a rest of "\nB".
      for (size_t i = 1; i < lines.size(); ++i) {
        if (i > 1) rest += '\n';
        rest += lines[i];
      }
      out.main = canvas.fit_text(kFontPlayfair, lines.front(), iw, 0.4f * area.h,
                                 (title ? 96.0f : 74.0f) * s * scale, 28.0f * s);
      const float h1 = block_height(out.main);
      float h2 = 0.0f;
      if (!rest.empty()) {
        out.second = canvas.fit_text(kFontFigtree, rest, 0.9f * iw, 0.35f * area.h,
                                     (title ? 40.0f : 38.0f) * s * scale, 18.0f * s);
        h2 = block_height(out.second);
      }
      // Without further lines there is no gap, so the heading is centred by itself. With s = 1, a
      // heading 100 high and 60 of further lines in an area 720 high from 0, the total is 188, the
      // heading starts at 266 and the rest at 394.
      const float gap = rest.empty() ? 0.0f : 28.0f * s;
      out.total = h1 + gap + h2;
      out.main_y = area.y + (area.h - out.total) * 0.5f;
      out.second_y = out.main_y + h1 + 28.0f * s;
      break;
    }
    case SlideKind::Media:
      break;
  }
  // Text taller than its area starts at the area's top and runs down over its foot, rather
  // than losing its first line off the top of the frame.
  const float below_top = area.y - out.main_y;
  // The positions all move by the same amount, which keeps the gaps between them. A total of 800
  // centred in an area of 720 from 0 puts main_y at -40, and the shift of 40 brings it to 0.
  if (below_top > 0.0f) {
    out.main_y += below_top;
    out.second_y += below_top;
    out.reference_y += below_top;
  }
  return out;
}

// A rectangle per line of a block drawn centred in the column x .. x + width from top y.
void centred_line_rects(const TextBlock& block, float x, float width, float y,
                        std::vector<TextRect>& out) {
  for (size_t i = 0; i < block.lines.size(); ++i) {
    const float w = block.lines[i].width;
    // A line without width gives no rectangle, but its row still counts, so the lines after a
    // blank one keep their place.
    if (!(w > 0.0f)) continue;
    out.push_back({x + (width - w) * 0.5f, y + static_cast<float>(i) * block.line_height, w,
                   1.25f * block.ascent});
  }
}

// The layout uses the unshifted area and the placement's offset is added afterwards, so a moving
// slide keeps its sizes and line breaks. canvas.text_area and the credit's place in
// canvas.lower_texts have to be set before this runs.
void draw_full_area(Canvas& canvas, FrameBuffer& frame, const Slide& slide, const Look& look,
                    const Placement& placement) {
  const float H = static_cast<float>(frame.height());
  // The fixed measures are written for a frame 720 high: at 1080, s is 1.5 and a padding of 30 * s
  // comes to 45 pixels.
  const float s = H / 720.0f;
  const Area at{canvas.text_area[0], canvas.text_area[1], canvas.text_area[2],
                canvas.text_area[3]};
  const FullAreaText laid = full_area_text(canvas, slide, look, at, s);
  const float dx = placement.dx;
  const float dy = placement.dy;
  const Area area{at.x + dx, at.y + dy, at.w, at.h};
  const float iw = laid.iw;
  const float a = placement.alpha;
  const TextStyle style =
      text_style(a, look.color, look.shadow || canvas.force_shadow, look.outline);
  TextRenderer& text = canvas.text();
  const float text_x = laid.text_x + dx;
  const float y = laid.main_y + dy;

  switch (slide.kind) {
    case SlideKind::Lyrics: {
      const TextBlock& block = laid.main;
      const float h = block_height(block);
      // The box goes down before the words, or it would darken them. With s = 1, words 600 wide
      // and 200 high get a box of 680 by 260 that starts 30 above them.
      if (look.boxed)
        draw_box(frame, area, 80.0f * s + widest_line(block), y - 30.0f * s, h + 60.0f * s, s, a);
      text.draw_text_with_effects(frame, block, TextAlign::Center, style, text_x, y, iw);
      // The credit line where the lower texts' stacking put it; none where it gives way.
      const TextRect& credit = canvas.lower_texts.placed_at(LowerText::Credit);
      if (!slide.caption.empty() && !credit.empty()) {
        // The stored place has no placement offset. The shifted rectangle is both drawn and
        // recorded, so the record matches what is on the frame.
        const TextRect used{credit.x + dx, credit.y + dy, credit.w, credit.h};
        text.draw_text_block(frame, kFontFigtree, slide.caption, TextAlign::Center, 18.0f * s,
                             used.x + used.w * 0.5f, used.y, text_style(0.55f * a, look.color));
        canvas.lower_texts.record_drawn(LowerText::Credit, used);
      }
      break;
    }
    case SlideKind::Scripture: {
      const TextBlock& block = laid.main;
      const float r = laid.reference_size;
      if (look.boxed) {
        // The verse sets the width, but with at least 40% of the area's width in its place, so a
        // very short verse does not leave a narrow box: in an area 1280 wide with s = 1 the least
        // is 592.
        draw_box(frame, area, 80.0f * s + std::max(widest_line(block), 0.4f * area.w),
                 y - 34.0f * s, laid.total + 68.0f * s, s, a);
      }
      text.draw_text_with_effects(frame, block, TextAlign::Center, style, text_x, y, iw);
      const float yc = laid.reference_y + dy;
      // The gold rule sits in the 22 * s gap between verse and reference. Its thickness stays at 2
      // pixels or more, so it does not thin out on frames under 720 high.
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
      const TextBlock& heading = laid.main;
      const TextBlock& body = laid.second;
      const bool has_body = !body.lines.empty();
      if (look.boxed) {
        draw_box(frame, area, 90.0f * s + std::max(widest_line(heading), widest_line(body)),
                 y - 34.0f * s, laid.total + 68.0f * s, s, a);
      }
      text.draw_text_with_effects(frame, heading, TextAlign::Center, style, text_x, y, iw);
      if (has_body) {
        const float yb = laid.second_y + dy;
        // With s = 1 the rule starts 12.6 below the heading's block and ends 12.4 above the
        // further lines, close to the middle of the 28 gap.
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

// The band's foot is fixed by canvas.bottom_line and its top follows from the text's height, so
// more lines make it grow upwards.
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
        // The separator goes in only once there is text before it, so empty lines at the start
        // leave no stray dot: "", "A" and "B" give A and B with one dot between them.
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

  // With s = 1 a block 100 high makes a band of 152, and a bottom of 680 puts its top at 528.
  const float bh = block_height(block) + 2.0f * p;
  const float yt = bottom - bh;
  const bool pill = slide.kind == SlideKind::Scripture && !slide.caption.empty();
  // The smallest y wins, so band_top keeps the highest top among the bands drawn into it. A band
  // at 0.3 alpha or less does not count, and the 22 * s covers the pill, which rises 20.4 * s
  // above the band.
  if (a > 0.3f) canvas.band_top = std::fmin(canvas.band_top, yt - (pill ? 22.0f * s : 0.0f));
  fill_rounded_rect(frame, kDarkRgb, x0, yt, bw, bh, 10.0f * s, 0.84f * a);
  // The stripe is inset by 10 * s at both ends, the same as the corner radius, so it stays on the
  // straight part of the left edge.
  fill_rect(frame, kGold, x0, yt + 10.0f * s, 5.0f * s, bh - 20.0f * s, a);
  canvas.text().draw_text_with_effects(frame, block, align,
                                       text_style(a, look.color, false, look.outline), x0 + p,
                                       yt + p, max_width);
  if (pill) {
    TextRenderer& text = canvas.text();
    const float cw = text.measure_text(kFontFigtreeBold, slide.caption, 20.0f * s);
    // The pill is 34 * s high and starts 20.4 * s above the band, so its lowest 13.6 * s overlap
    // it; it has to be drawn after the band.
    const float pill_y = yt - 20.4f * s;
    fill_rounded_rect(frame, kGold, x0 + p, pill_y, cw + 28.0f * s, 34.0f * s, 8.0f * s, a);
    text.draw_text_block(frame, kFontFigtreeBold, slide.caption, TextAlign::Left, 20.0f * s,
                         x0 + p + 14.0f * s, pill_y + 5.0f * s, text_style(a, kDarkRgb));
  }
}

}  // namespace

// The result has at least one line: "" gives one empty line, and "a\r\nb\n" gives "a" and "b". A
// carriage return is dropped only in front of a line feed, so one at the very end of the text
// stays.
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

// Gives the place the credit would take, or an empty rectangle when the slide shows none in the
// text area. The font and the 18 * s size have to match those in draw_full_area, or the room set
// aside would not fit the drawn line.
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

// Appends to `out` without clearing it. The rectangles leave out the placement's offset, and H has
// to be the height of the frame drawn into, since the sizes come from it.
void slide_text_of(Canvas& canvas, const Slide& slide, const Look& look, float H,
                   std::vector<TextRect>& out) {
  if (slide.kind == SlideKind::Media || look.layout == SlideLayout::LowerThird) return;
  const float s = H / 720.0f;
  const Area area{canvas.text_area[0], canvas.text_area[1], canvas.text_area[2],
                  canvas.text_area[3]};
  const FullAreaText laid = full_area_text(canvas, slide, look, area, s);
  centred_line_rects(laid.main, laid.text_x, laid.iw, laid.main_y, out);
  centred_line_rects(laid.second, laid.text_x, laid.iw, laid.second_y, out);
  if (slide.kind == SlideKind::Scripture && !slide.caption.empty()) {
    // The huge width keeps the reference from wrapping, so only its own line breaks split it.
    const TextBlock reference =
        canvas.wrap_text(kFontFigtreeSemiBold, slide.caption, laid.reference_size, 1e9f);
    centred_line_rects(reference, area.x, area.w, laid.reference_y, out);
  }
}

bool slide_is_all_text(const Slide& slide, const Look& look) {
  // Lyrics in the text area: the words and the caption, nothing else.
  return slide.kind == SlideKind::Lyrics && look.layout != SlideLayout::LowerThird && !look.boxed;
}

// Sets the clip, picks one of the three drawing paths by kind and layout, and clears the clip at
// the end so that later drawing on the same frame is not cut.
void draw_slide(Canvas& canvas, FrameBuffer& frame, const Slide& slide, const Look& look,
                const Placement& placement, RenderSources& sources) {
  // Written this way round so that a NaN alpha is turned away along with zero and negative ones.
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
