// The on-air graphics: title card, lower third, ticker, captions, logo and live badge. Each
// looks only at its record, its start time, t and the canvas values of this render.
#include <algorithm>
#include <cmath>

#include "engine/layers.h"
#include "engine/text_layout.h"
#include "util/text.h"

namespace vesperine {

namespace {

constexpr Rgb kWhite3{255, 255, 255};
constexpr Rgb kDark3{16, 18, 28};
constexpr Rgb kGold3{224, 178, 82};
constexpr Rgb kBadgeRed{229, 72, 77};
constexpr Rgb kLightBox{250, 249, 246};
constexpr Rgb kTickerText{240, 240, 248};
constexpr Rgb kBannerTitle{240, 230, 210};
constexpr Rgb kMinimalTitle{235, 235, 235};
constexpr Rgb kBlack3{0, 0, 0};

// Output 1 is the stream; any other index counts as the screen.
bool placed_on(const Where& where, int index) { return index == 1 ? where.stream : where.screen; }

// The layout, the line count and the room height all take their size from here, so what is
// reserved and what is drawn are measured alike. A large caption on a 1080-row frame (s = 1.5) is
// 57 px.
float caption_size(const Caption& caption, float s) { return (caption.large ? 38.0f : 28.0f) * s; }

// How far a graphic has come in (0.55 s): r from 0 to 1 while showing, 1 to 0 while hiding.
struct Progress {
  bool draw = false;  // placed on this output, and not fully out
  float r = 0.0f;
  float e = 0.0f;  // ease(r)
};

// show.t0 has to be the time of the last change, as it times both directions: 0.11 s after hiding,
// r is 1 - 0.2 = 0.8. A t before t0 clamps to the start of the move. The canvas is marked
// animating before the test for r = 0, so the first render of a graphic coming in marks it
// although nothing is drawn yet.
Progress show_progress(Canvas& canvas, const Showable& show, const Where& place, int index,
                       double t) {
  const double el = t - show.t0;
  if (!placed_on(place, index) || !(show.visible || el < 0.55)) return {};
  float r = static_cast<float>(std::clamp(el / 0.55, 0.0, 1.0));
  if (!show.visible) r = 1.0f - r;
  if (r < 1.0f) canvas.set_animating();
  if (r <= 0.0f) return {};
  return {true, r, ease(r)};
}

// Takes the frame's clip when built and puts it back at the end of the scope, early returns
// included, so a wipe can't cut off the graphics drawn after it. Build it before the first
// set_clip, and keep the frame alive longer than the guard. It can't be copied, since a second
// copy would restore the clip again.
class ClipGuard {
 public:
  explicit ClipGuard(FrameBuffer& frame) : frame_(frame), saved_(frame.clip()) {}
  ~ClipGuard() {
    set_clip(frame_, static_cast<float>(saved_.x0), static_cast<float>(saved_.y0),
             static_cast<float>(saved_.x1), static_cast<float>(saved_.y1));
  }
  ClipGuard(const ClipGuard&) = delete;
  ClipGuard& operator=(const ClipGuard&) = delete;

 private:
  FrameBuffer& frame_;
  ClipRect saved_;
};

// Rows j of [round(from), round(to)) within the clip, each a one-row black band across
// columns x..x + w at opacity opacity_of(j).
template <class Opacity>
void shade_rows(FrameBuffer& frame, float x, float w, float from, float to, Opacity opacity_of) {
  // Both ends go through the same rounding, so two ranges that share an edge neither overlap nor
  // leave a row between them. Limiting the loop to the clip saves the calls for rows that wouldn't
  // show.
  const int32_t j0 = std::max(round_coord(from), frame.clip().y0);
  const int32_t j1 = std::min(round_coord(to), frame.clip().y1);
  for (int32_t j = j0; j < j1; ++j) {
    fill_rect(frame, kBlack3, x, static_cast<float>(j), w, 1.0f, opacity_of(static_cast<float>(j)));
  }
}

// Scales each channel and drops the fraction: {224, 178, 82} at 0.55 gives {123, 97, 45}. The
// clamp keeps the value in range for the cast to a byte.
Rgb scaled(Rgb c, float f) {
  const auto ch = [f](uint8_t v) {
    return static_cast<uint8_t>(std::clamp(static_cast<float>(v) * f, 0.0f, 255.0f));
  };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

void draw_centred_card(Canvas& canvas, FrameBuffer& frame, const TitleCard& card, float xo,
                       float yo, float alpha) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  const float y0 = 0.36f * H + yo;
  // At least 1, so a very small frame doesn't divide by nearly nothing.
  const float ramp = std::max(70.0f * s, 1.0f);
  shade_rows(frame, xo, W, y0, y0 + 70.0f * s,
             [&](float j) { return std::clamp((j - y0) / ramp, 0.0f, 1.0f) * 0.6f * alpha; });
  fill_rect(frame, kBlack3, xo, y0 + 70.0f * s, W, 110.0f * s, 0.6f * alpha);
  shade_rows(frame, xo, W, y0 + 180.0f * s, y0 + 250.0f * s, [&](float j) {
    return (1.0f - std::clamp((j - (y0 + 180.0f * s)) / ramp, 0.0f, 1.0f)) * 0.6f * alpha;
  });
  TextRenderer& text = canvas.text();
  text.draw_text_block(frame, kFontPlayfair, card.text, TextAlign::Center, 64.0f * s, 0.5f * W + xo,
                       y0 + 62.0f * s, text_style(alpha, kWhite3, true));
  if (!card.sub.empty()) {
    text.draw_text_block(frame, kFontFigtreeSemiBold, to_upper(card.sub), TextAlign::Center,
                         24.0f * s, 0.5f * W + xo, y0 + 152.0f * s, text_style(alpha, kGold3));
  }
}

}  // namespace

// The progress is asked for before graphics_alpha is tested, so a card that is still moving marks
// the canvas as animating even while the graphics are faded out. Slide and Wipe keep the opacity
// at g and move the card or the clip; Fade and Rise multiply it by e.
void draw_title_card(Canvas& canvas, FrameBuffer& frame, const TitleCard& card, int index,
                     double t) {
  const Progress pr = show_progress(canvas, card.show, card.place, index, t);
  const float g = canvas.graphics_alpha;
  if (!pr.draw || !(g > 0.0f)) return;
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  const float e = pr.e;
  ClipGuard guard(frame);
  TextRenderer& text = canvas.text();

  if (card.centered) {
    float xo = 0.0f;
    float yo = 0.0f;
    float alpha = g;
    switch (card.anim) {
      case Anim::Slide:
        // At e = 0 the card is a full width plus 40 px to the left, so none of it shows. For W =
        // 1280 and e = 0.5 it is 660 px to the left.
        xo = -(W + 40.0f) * (1.0f - e);
        break;
      case Anim::Fade:
        alpha = g * e;
        break;
      case Anim::Wipe:
        // The right edge of the clip moves from 0 to W + 20, so at e = 1 the clip no longer cuts
        // anything off the frame.
        set_clip(frame, -10.0f, 0.0f, e * (W + 20.0f), H);
        break;
      case Anim::Rise:
        yo = 40.0f * s * (1.0f - e);
        alpha = g * e;
        break;
    }
    draw_centred_card(canvas, frame, card, xo, yo, alpha);
    return;
  }

  const std::string sub = to_upper(card.sub);
  // The sub line is measured in capitals because that is how it is drawn. The box takes the wider
  // of the two texts plus 24 x s on either side, which is where the texts start.
  const float tw = text.measure_text(kFontPlayfair, card.text, 32.0f * s);
  const float sw = text.measure_text(kFontFigtreeSemiBold, sub, 18.0f * s);
  const float bw = 48.0f * s + std::max(tw, sw);
  const float bh = (card.sub.empty() ? 62.0f : 92.0f) * s;
  float xo = 0.0f;
  float yo = 0.0f;
  float alpha = g;
  switch (card.anim) {
    case Anim::Slide:
      // At e = 0 this gives x = -bw - 40, so the box's right edge is 40 px outside the frame
      // whatever its width.
      xo = -(0.045f * W + bw + 40.0f) * (1.0f - e);
      break;
    case Anim::Fade:
      alpha = g * e;
      break;
    case Anim::Wipe:
      // The clip opens from 10 px left of the box to 20 px past its right edge, so at e = 1 the
      // whole box is inside it.
      set_clip(frame, 0.045f * W - 10.0f, 0.0f, 0.045f * W + e * (bw + 20.0f), H);
      break;
    case Anim::Rise:
      yo = 40.0f * s * (1.0f - e);
      alpha = g * e;
      break;
  }
  const float x = 0.045f * W + xo;
  const float y = 0.06f * H + yo;
  fill_rounded_rect(frame, kDark3, x, y, bw, bh, 10.0f * s, 0.86f * alpha);
  // The gold bar stops 12 x s short of the top and bottom, clear of the corners with their radius
  // of 10 x s.
  fill_rect(frame, kGold3, x, y + 12.0f * s, 4.0f * s, bh - 24.0f * s, alpha);
  if (!card.sub.empty()) {
    text.draw_text_block(frame, kFontFigtreeSemiBold, sub, TextAlign::Left, 18.0f * s,
                         x + 24.0f * s, y + 12.0f * s, text_style(alpha, kGold3));
    text.draw_text_block(frame, kFontPlayfair, card.text, TextAlign::Left, 32.0f * s, x + 24.0f * s,
                         y + 36.0f * s, text_style(alpha, kWhite3));
  } else {
    text.draw_text_block(frame, kFontPlayfair, card.text, TextAlign::Left, 32.0f * s, x + 24.0f * s,
                         y + 10.0f * s, text_style(alpha, kWhite3));
  }
}

// Of the two limits the smaller y, the higher place, wins: above the ticker and the captions, or
// 14 x s above band_top. With H = 720, a ticker of 44, no captions and band_top at 700, the limits
// are 608 and 686, so the box ends at 608. The canvas values must be set for this render before
// the call.
float lower_third_bottom(const Canvas& canvas, float H, float s) {
  return std::fmin(H - 68.0f * s - canvas.ticker_height - canvas.caption_block_height,
                   canvas.band_top - 14.0f * s);
}

namespace {

// The lower third's box width.
float lower_third_width(Canvas& canvas, const LowerThird& lower, float W, float s) {
  // Room for the longer text with its margins, but at least 0.24 of the frame. At W = 1280 and s =
  // 1, a 200 px text would need 254 and gets 307.2, while a 400 px text gets 454.
  TextRenderer& text = canvas.text();
  const float nw = text.measure_text(kFontFigtreeBold, lower.name, 34.0f * s);
  const float tw = text.measure_text(kFontFigtree, lower.title, 22.0f * s);
  return std::max(44.0f * s + std::max(nw, tw) + 10.0f * s, 0.24f * W);
}

}  // namespace

// Where the box would go by its own limits, at rest and before the lower texts are stacked. It is
// empty when the box isn't drawn, and it leaves out the movement of the animation, so the place
// asked for doesn't change while the box slides or rises. The width and bottom come from the same
// helpers as in draw_lower_third, which compares its own result with the stored one.
TextRect lower_third_natural(Canvas& canvas, const LowerThird& lower, int index, double t,
                             float g, float W, float H) {
  if (!(g > 0.0f) || !show_progress(canvas, lower.show, lower.place, index, t).draw) return {};
  const float s = H / 720.0f;
  return lower_third_rect(W, s, lower.style, lower_third_width(canvas, lower, W, s),
                          lower_third_bottom(canvas, H, s));
}

void draw_lower_third(Canvas& canvas, FrameBuffer& frame, const LowerThird& lower, int index,
                      double t) {
  const Progress pr = show_progress(canvas, lower.show, lower.place, index, t);
  const float g = canvas.graphics_alpha;
  if (!pr.draw || !(g > 0.0f)) return;
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  const float e = pr.e;
  TextRenderer& text = canvas.text();
  ClipGuard guard(frame);

  const float nw = text.measure_text(kFontFigtreeBold, lower.name, 34.0f * s);
  const float bw = lower_third_width(canvas, lower, W, s);
  const float box_h = 92.0f * s;
  // Where the lower texts' stacking put it: a slide band drawn since may have raised its own
  // place, and then it is stacked again.
  LowerTexts& lower_texts = canvas.lower_texts;
  const TextRect natural =
      lower_third_rect(W, s, lower.style, bw, lower_third_bottom(canvas, H, s));
  // The comparison is exact, so the smallest change of height or width stacks the texts again.
  if (natural.y != lower_texts[LowerText::LowerThird].y ||
      natural.w != lower_texts[LowerText::LowerThird].w) {
    lower_texts[LowerText::LowerThird] = natural;
    lower_texts.place(s);
  }
  // Read only after the possible place(s) above, so it gives the new place and not the one before
  // it.
  const TextRect& placed = lower_texts.placed_at(LowerText::LowerThird);
  if (placed.empty()) return;  // it gives way to the slide's text
  float x = 0.06f * W;
  float y = placed.y;
  float alpha = g;
  switch (lower.anim) {
    case Anim::Slide:
      // At e = 0 this gives x = -bw - 40: with bw = 307.2 the box starts at -347.2 and comes in to
      // 0.06 x W.
      x = 0.06f * W - (0.06f * W + bw + 40.0f) * (1.0f - e);
      break;
    case Anim::Fade:
      alpha = g * e;
      break;
    case Anim::Wipe:
      set_clip(frame, 0.06f * W - 10.0f, 0.0f, 0.06f * W + e * (bw + 20.0f), H);
      break;
    case Anim::Rise:
      // Starts 40 x s below the stacked place and rises to it, so the final position is still the
      // one the stacking gave.
      y += 40.0f * s * (1.0f - e);
      alpha = g * e;
      break;
  }
  // Records the box where this render draws it, not where it will rest: the bottom edge carries
  // the rise and the shift of x carries the slide. A wipe records the full box, without regard to
  // the clip.
  TextRect used = lower_third_rect(W, s, lower.style, bw, y + box_h);
  used.x += x - 0.06f * W;
  lower_texts.record_drawn(LowerText::LowerThird, used);

  const Rgb accent = lower.accent;
  switch (lower.style) {
    case LowerThirdStyle::Classic:
      // The accent strip comes first and the dark box starts after it, so this style is 10 x s
      // wider than bw.
      fill_rect(frame, accent, x, y, 10.0f * s, box_h, alpha);
      fill_rect(frame, kDark3, x + 10.0f * s, y, bw, box_h, 0.9f * alpha);
      text.draw_text_block(frame, kFontFigtreeBold, lower.name, TextAlign::Left, 34.0f * s,
                           x + 32.0f * s, y + 12.0f * s, text_style(alpha, kWhite3));
      text.draw_text_block(frame, kFontFigtree, lower.title, TextAlign::Left, 22.0f * s,
                           x + 32.0f * s, y + 56.0f * s, text_style(alpha, accent));
      break;
    case LowerThirdStyle::Clean:
      fill_rounded_rect(frame, kLightBox, x, y, bw, box_h, 14.0f * s, 0.97f * alpha);
      fill_rect(frame, accent, x + 22.0f * s, y + 78.0f * s, 46.0f * s, 4.0f * s, alpha);
      text.draw_text_block(frame, kFontFigtreeBold, lower.name, TextAlign::Left, 34.0f * s,
                           x + 22.0f * s, y + 10.0f * s, text_style(alpha, kDark3));
      text.draw_text_block(frame, kFontFigtreeSemiBold, lower.title, TextAlign::Left, 22.0f * s,
                           x + 22.0f * s, y + 50.0f * s, text_style(alpha, scaled(accent, 0.75f)));
      break;
    case LowerThirdStyle::Banner: {
      // From the darkened accent at 0.95 alpha on the left to dark and transparent at 0.75 W.
      const float xb = x - 0.06f * W;
      const float L = 0.75f * W;
      const Rgb q = scaled(accent, 0.55f);
      const int32_t i0 = std::max(round_coord(xb), frame.clip().x0);
      const int32_t i1 = std::min(round_coord(xb + L), frame.clip().x1);
      for (int32_t i = i0; i < i1; ++i) {
        // At W = 1280 the band is 960 px long, so at rest column 480 has p = 0.5: a colour halfway
        // to dark at half of the 0.95 opacity.
        const float p = std::clamp((static_cast<float>(i) - xb) / std::max(L, 1.0f), 0.0f, 1.0f);
        const float weight_alpha = std::clamp(0.95f * alpha * (1.0f - p), 0.0f, 1.0f);
        // Columns with no weight are skipped before any colour is mixed for them.
        if (alpha_weight(weight_alpha) == 0) continue;
        // Rounds to the nearest value, where scaled() drops the fraction: from 123 to 16 at p =
        // 0.25 is 96.25, so 96.
        const auto mix = [p](uint8_t from, uint8_t to) {
          const float v =
              static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * p;
          return static_cast<uint8_t>(std::clamp(static_cast<float>(round_coord(v)), 0.0f, 255.0f));
        };
        const Rgb colour{mix(q.r, kDark3.r), mix(q.g, kDark3.g), mix(q.b, kDark3.b)};
        fill_rect(frame, colour, static_cast<float>(i), y, 1.0f, box_h, weight_alpha);
      }
      text.draw_text_block(frame, kFontPlayfair, lower.name, TextAlign::Left, 34.0f * 1.1f * s, x,
                           y + 8.0f * s, text_style(alpha, kWhite3, true));
      text.draw_text_block(frame, kFontFigtreeSemiBold, to_upper(lower.title), TextAlign::Left,
                           22.0f * s, x, y + 58.0f * s, text_style(alpha, kBannerTitle));
      break;
    }
    case LowerThirdStyle::Minimal:
      text.draw_text_block(frame, kFontFigtreeBold, lower.name, TextAlign::Left, 34.0f * s, x,
                           y + 6.0f * s, text_style(alpha, kWhite3, true));
      // The line is 0.6 of the name's width but at least 60 x s: at s = 1, a 200 px name gets 120
      // and an 80 px name gets 60.
      fill_rect(frame, accent, x, y + 52.0f * s, std::max(0.6f * nw, 60.0f * s), 3.0f * s, alpha);
      text.draw_text_block(frame, kFontFigtree, lower.title, TextAlign::Left, 22.0f * s, x,
                           y + 60.0f * s, text_style(alpha, kMinimalTitle, true));
      break;
  }
}

// The running text is drawn glyph for glyph as it is measured, spaces included, so the copies
// join without a seam (a wrapped block would collapse the runs of spaces it was measured with).
void draw_ticker(Canvas& canvas, FrameBuffer& frame, const Ticker& ticker, int index, double t) {
  const double el = t - ticker.show.t0;
  if (!placed_on(ticker.place, index) || !(ticker.show.visible || el < 0.55)) return;
  // Marked for as long as the ticker is on, not only while it comes in or goes out, because the
  // text keeps running.
  canvas.set_animating();
  float u = static_cast<float>(std::clamp(el / 0.55, 0.0, 1.0));
  if (!ticker.show.visible) u = 1.0f - u;
  const float n = ease(u);
  if (!(n > 0.0f)) return;
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  const float cf = canvas.clean_alpha;
  const float band = 44.0f * s;
  // The band comes up from the bottom edge: n moves it and doesn't fade it. Its opacity is
  // clean_alpha, as for the logo, and not the graphics_alpha that the title, lower third and
  // captions use.
  const float y = H - n * band;
  TextRenderer& text = canvas.text();

  fill_rect(frame, kDark3, 0.0f, y, W, band, 0.92f * cf);
  canvas.lower_texts.record_drawn(LowerText::Ticker, {0.0f, y, W, band});
  const float lb = text.measure_text(kFontFigtreeBold, "UPDATES", 17.0f * s) + 36.0f * s;
  // The spaces separate the end of one copy from the start of the next, and they give an empty
  // ticker text something to lay out too.
  const std::string running = ticker.text + "        ";
  const TextBlock line = canvas.single_line(kFontFigtreeSemiBold, running, 21.0f * s);
  // Never below 1, because uw is both the divisor of the fmod and the step of the loop, which with
  // a step of 0 would not end.
  const float uw = std::max(line.lines.front().width, 1.0f);
  {
    ClipGuard guard(frame);
    set_clip(frame, lb, y, W, y + band);
    const float speed = std::fmax(ticker.speed, 10.0f);
    // The position follows from the time alone, so a skipped render doesn't slow the text. After
    // 10 s at speed 60 and s = 1 the text has moved 600 px; with uw = 500 the offset is 100, and
    // the next copy starts 500 px after the first.
    const float offset = std::fmod(static_cast<float>(el) * speed * s, uw);
    const TextStyle style = text_style(cf, kTickerText);
    for (float x = 20.0f * s + lb - offset; x < W; x += uw) {
      text.draw_text_with_effects(frame, line, TextAlign::Left, style, x, y + 10.0f * s, uw);
    }
  }
  // Drawn after the guard's block has ended: the running text was clipped to start at lb, and with
  // that clip still set the label, which lies to its left, would be cut away.
  fill_rect(frame, ticker.color, 0.0f, y, lb, band, cf);
  text.draw_text_block(frame, kFontFigtreeBold, "UPDATES", TextAlign::Center, 17.0f * s, lb * 0.5f,
                       y + 12.0f * s, text_style(cf, kDark3));
}

// Shows the last two caption lines, or only the newest when the two wrap to four rows or more. Two
// lines that wrap to two rows each make four, so just the last one's two rows remain. A single
// long line can still exceed that, and draw_captions then cuts it to the rows that fit. With no
// lines there is no block.
std::optional<TextBlock> layout_captions(Canvas& canvas, const Caption& caption, float width,
                                         float s) {
  const auto& lines = caption.lines;
  if (lines.empty()) return std::nullopt;
  const float size = caption_size(caption, s);
  std::string text = lines.back();
  if (lines.size() >= 2) text = lines[lines.size() - 2] + "\n" + lines.back();
  TextBlock block = canvas.wrap_text(kFontFigtreeSemiBold, text, size, 0.76f * width);
  if (block.lines.size() >= 4) {
    block = canvas.wrap_text(kFontFigtreeSemiBold, lines.back(), size, 0.76f * width);
  }
  return block;
}

// The fade takes 0.3 s although the record counts as present for 0.55 s, so a hidden caption is at
// 0 for the rest of that time. A positive auto_clear also fades the text over 0.4 s once that many
// seconds have passed since last_t: with auto_clear = 5 and last_t = 10, the factor at t = 15.1 is
// 0.75. graphics_alpha isn't included; draw_captions multiplies it in.
float caption_opacity(const Caption& caption, int index, double t) {
  const double el = t - caption.show.t0;
  if (!placed_on(caption.place, index) || !(caption.show.visible || el < 0.55)) return 0.0f;
  float r = static_cast<float>(std::clamp(el / 0.3, 0.0, 1.0));
  if (!caption.show.visible) r = 1.0f - r;
  float c = ease(r);
  if (caption.auto_clear > 0.0f) {
    const float k = static_cast<float>(t - caption.last_t) - caption.auto_clear;
    if (k > 0.0f) c *= 1.0f - std::min(k / 0.4f, 1.0f);
  }
  return c;
}

void draw_captions(Canvas& canvas, FrameBuffer& frame, const Caption& caption, int index,
                   double t) {
  const double el = t - caption.show.t0;
  const float g = canvas.graphics_alpha;
  if (!placed_on(caption.place, index) || !(caption.show.visible || el < 0.55)) return;
  if (!(g > 0.0f)) return;
  // Marked all the time while showing, since auto_clear can start a fade with no change to the
  // record. After hiding, 0.3 s is enough because the opacity is 0 from then on.
  if (caption.show.visible || el < 0.3) canvas.set_animating();
  const float c = g * caption_opacity(caption, index, t);
  if (!(c > 0.0f)) return;
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  std::optional<TextBlock> block = layout_captions(canvas, caption, W, s);
  if (!block) return;
  // Where the lower texts' stacking put the box, with the newest lines that fit in it.
  const LowerTexts& lower_texts = canvas.lower_texts;
  const TextRect& box = lower_texts.placed_at(LowerText::Captions);
  if (box.empty()) return;  // they give way to the slide's text
  // The min keeps the erase inside the block when the stacking allows more lines than there are.
  // Lines go from the front, so the newest stay: of three lines with room for two, the first is
  // dropped.
  const size_t shown = std::min(lower_texts.caption_lines, block->lines.size());
  block->lines.erase(block->lines.begin(),
                     block->lines.end() - static_cast<std::ptrdiff_t>(shown));
  fill_rounded_rect(frame, kBlack3, box.x, box.y, box.w, box.h, 8.0f * s, 0.78f * c);
  canvas.text().draw_text_with_effects(frame, *block, TextAlign::Center, text_style(c, kWhite3),
                                       box.x + 20.0f * s, box.y + 9.0f * s, box.w - 40.0f * s);
  canvas.lower_texts.record_drawn(LowerText::Captions, box);
}

// The count depends on the size and width and not on the caption's own lines, so the room stays
// the same while captions come and go.
size_t caption_lines_kept(Canvas& canvas, const Caption& caption, float W, float s) {
  // A spoken sentence of about 200 characters, as a sermon is captioned.
  constexpr std::string_view kLongCaption =
      "Let us all stand together as we read from the Gospel of Luke, and then remain standing for the prayers; we remember all who are sick, all who mourn and all who travel far from their homes and families.";
  const float size = caption_size(caption, s);
  // Must stay the width that layout_captions wraps to, or the count would no longer match the
  // drawn text.
  const float width = 0.76f * W;
  // Wrapped again only when its size or width changes, not on every render.
  Canvas::CaptionRoomLines& kept = canvas.caption_room_lines;
  if (kept.size != size || kept.width != width) {
    kept.size = size;
    kept.width = width;
    // At least the three that two short lines can wrap to.
    kept.lines = std::max<size_t>(
        canvas.wrap_text(kFontFigtreeSemiBold, kLongCaption, size, width).lines.size(), 3);
  }
  return kept.lines;
}

// The height for the kept number of lines: 1.25 ascents for the first, a line height for each
// further one and 34 x s around them. With an ascent of 27, a line height of 35, s = 1 and three
// lines, that is 34 + 33.75 + 70 = 137.75.
float caption_room_height(Canvas& canvas, const Caption& caption, float W, float s) {
  const float size = caption_size(caption, s);
  TextRenderer& text = canvas.text();
  const auto lines = static_cast<float>(caption_lines_kept(canvas, caption, W, s));
  return 34.0f * s + 1.25f * text.ascent(kFontFigtreeSemiBold, size) +
         (lines - 1.0f) * text.line_height(kFontFigtreeSemiBold, size);
}

// Appends one box for each number of newest lines, from one up to max_lines, so the caller can
// choose how many to keep. The widest line is carried along from the last line upwards: widths of
// 300, 500 and 400 with max_lines = 2 give boxes for 400 and then 500. What out already holds
// stays, and an empty block adds nothing.
void caption_boxes_of(const TextBlock& block, float W, float H, float ticker_height,
                      size_t max_lines, std::vector<TextRect>& out) {
  const size_t n = block.lines.size();
  float widest = 0.0f;
  for (size_t k = 1; k <= std::min(n, max_lines); ++k) {
    widest = std::fmax(widest, block.lines[n - k].width);
    const float text_h = 1.25f * block.ascent + static_cast<float>(k - 1) * block.line_height;
    out.push_back(caption_box_rect(W, H, ticker_height, widest, text_h));
  }
}

namespace {

// Where the logo and the live badge go at t, and how strongly (n = 0: not drawn).
struct LogoPlace {
  float n = 0.0f;
  FittedPicturePtr picture;  // the logo picture, when it has one and it is there
  float right = 0.0f;        // the right edge of the picture or the text
  float y = 0.0f;
  float left = 0.0f;  // the left edge of the picture or text (of the badge, when it has one)
  float bottom = 0.0f;
  bool badge = false;
  float badge_x = 0.0f;
  float badge_w = 0.0f;
};

// Works out the place once for both logo_box_of and draw_logo, so the reported box is the drawn
// one. Where n is 0 the other fields may still have their defaults, so callers test n first.
LogoPlace logo_place(Canvas& canvas, const LogoBug& logo, bool badge_allowed, int index, double t,
                     float W, float H, float cf, RenderSources& sources) {
  LogoPlace place;
  const double el = t - logo.show.t0;
  if (!placed_on(logo.place, index) || !(logo.show.visible || el < 0.55)) return place;
  float r = static_cast<float>(std::clamp(el / 0.55, 0.0, 1.0));
  if (!logo.show.visible) r = 1.0f - r;
  place.n = ease(r) * cf;
  if (!(place.n > 0.0f)) return place;
  const float s = H / 720.0f;
  place.right = W - 0.035f * W;
  place.y = 0.05f * H;
  // The box starts with no size at the top right margin; the picture or the text then widens it to
  // the left and downwards.
  place.left = place.right;
  place.bottom = place.y;
  TextRenderer& text = canvas.text();
  if (logo.image && !logo.image->empty()) {
    place.picture = canvas.load_picture_cached(sources, *logo.image, PictureMode::LogoBox);
    if (place.picture) {
      place.left -= static_cast<float>(place.picture->width);
      place.bottom += static_cast<float>(place.picture->height);
    }
  } else if (!logo.text.empty()) {
    place.left -= text.measure_text(kFontPlayfair, logo.text, 24.0f * s);
    place.bottom += 1.25f * text.ascent(kFontPlayfair, 24.0f * s) + 4.0f * s;  // with its shadow
  }
  if (badge_allowed && logo.live_badge) {
    // The badge goes 14 x s left of whatever is there, or of the bare margin when there is no
    // picture or text. The left edge then moves out to include it, and the bottom is at least 30 x
    // s down, where the drawn badge ends (2 x s + 28 x s).
    place.badge = true;
    place.badge_w = 36.0f * s + text.measure_text(kFontFigtreeBold, "LIVE", 15.0f * s);
    place.badge_x = place.left - place.badge_w - 14.0f * s;
    place.left = place.badge_x;
    place.bottom = std::fmax(place.bottom, place.y + 30.0f * s);
  }
  return place;
}

}  // namespace

TextRect logo_box_of(Canvas& canvas, const LogoBug& logo, bool badge_allowed, int index, double t,
                     float W, float H, float cf, RenderSources& sources) {
  const LogoPlace place = logo_place(canvas, logo, badge_allowed, index, t, W, H, cf, sources);
  if (!(place.n > 0.0f)) return {};
  return {place.left, place.y, place.right - place.left, place.bottom - place.y};
}

void draw_logo(Canvas& canvas, FrameBuffer& frame, const LogoBug& logo, bool badge_allowed,
               int index, double t, RenderSources& sources) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const LogoPlace place =
      logo_place(canvas, logo, badge_allowed, index, t, W, H, canvas.clean_alpha, sources);
  const float n = place.n;
  const double el = t - logo.show.t0;
  // Comes before the return for n = 0, so the first render of a fade-in is marked too. n alone
  // can't decide this, as it is also 0 for a logo that isn't on this output or has fully gone.
  if (n < 1.0f && placed_on(logo.place, index) && (logo.show.visible || el < 0.55)) {
    canvas.set_animating();
  }
  if (!(n > 0.0f)) return;
  const float s = H / 720.0f;
  const float y = place.y;
  TextRenderer& text = canvas.text();

  if (place.picture) {
    const FittedPicture& picture = *place.picture;
    blit_image(frame, picture.pixels, picture.width, picture.height,
               round_coord(place.right - static_cast<float>(picture.width)), round_coord(y),
               0.92f * n, picture.has_alpha ? ImageAlpha::Use : ImageAlpha::Ignore);
  } else if (!logo.image || logo.image->empty()) {
    // Reached only when no picture is named. A picture that is named but not there yet leaves the
    // space empty instead of falling back to the text, just as logo_place measured it.
    if (!logo.text.empty()) {
      text.draw_text_block(frame, kFontPlayfair, logo.text, TextAlign::Right, 24.0f * s,
                           place.right, y, text_style(0.92f * n, kWhite3, true));
    }
  }

  if (place.badge) {
    canvas.set_animating();  // the dot pulses
    const float bw = place.badge_w;
    const float bx = place.badge_x;
    fill_rounded_rect(frame, kBadgeRed, bx, y + 2.0f * s, bw, 28.0f * s, 6.0f * s, n);
    // Swings between 0.6 and 1 about once a second, as the absolute sine repeats every pi / 3 s.
    // It is multiplied by n so the dot fades with its badge.
    const float pulse = static_cast<float>(std::abs(std::sin(3.0 * t)) * 0.4 + 0.6);
    fill_rounded_rect(frame, kWhite3, bx + 10.0f * s, y + 12.0f * s, 8.0f * s, 8.0f * s, 4.0f * s,
                      pulse * n);
    text.draw_text_block(frame, kFontFigtreeBold, "LIVE", TextAlign::Left, 15.0f * s,
                         bx + 24.0f * s, y + 6.0f * s, text_style(n, kWhite3));
  }
}

}  // namespace vesperine
