// The break scene: rotating ads with the band and countdown pill, or the full slate when there
// are no ads. It fades in and out over 0.8 s; everything follows from t and the break record.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/layers.h"
#include "engine/pixel_ops.h"
#include "engine/text_layout.h"
#include "media/source_keys.h"
#include "util/numeric.h"

namespace vesperine {

namespace {

constexpr Rgb kWhite4{255, 255, 255};
constexpr Rgb kDark4{16, 18, 28};
constexpr Rgb kGold4{224, 178, 82};
constexpr Rgb kBreakSub{200, 200, 214};
constexpr Rgb kSlateSub{230, 225, 240};
constexpr Rgb kAdBody{235, 235, 245};
constexpr Rgb kSlateTop{28, 32, 58};
constexpr Rgb kSlateBottom{92, 52, 74};
constexpr Rgb kBlack4{0, 0, 0};

uint32_t strength(float x) { return static_cast<uint32_t>(std::min(x, 1.0f) * 256.0f); }

float band_y(const Canvas& canvas, float H, float s) {
  return H - 118.0f * s - canvas.ticker_height;
}

// The band without its countdown: the shade above it, the band with its gold edge, the message,
// the sub line and the dots of the rotation. All of it stays the same while the ad does.
void draw_band_still(Canvas& canvas, FrameBuffer& frame, const BreakScene& brk,
                     const AdSchedule& ads, size_t count, float b) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  TextRenderer& text = canvas.text();
  const float y = band_y(canvas, H, s);

  // A shade above the band, across the frame within the clip.
  const ClipRect clip = frame.clip();
  const float left = static_cast<float>(std::max(clip.x0, 0));
  const float right = std::min(W, static_cast<float>(clip.x1));
  const float ramp = std::max(60.0f * s, 1.0f);
  const int32_t j0 = std::max(round_coord(y - 60.0f * s), clip.y0);
  const int32_t j1 = std::min(round_coord(y), clip.y1);
  for (int32_t j = j0; j < j1; ++j) {
    const float o = std::clamp((static_cast<float>(j) - (y - 60.0f * s)) / ramp, 0.0f, 1.0f);
    fill_rect(frame, kBlack4, left, static_cast<float>(j), right - left, 1.0f, o * 0.55f * b);
  }

  fill_rect(frame, kDark4, 0.0f, y, W, 118.0f * s, 0.88f * b);
  fill_rect(frame, kGold4, 0.0f, y, W, 4.0f * s, b);
  text.draw_text_block(frame, kFontPlayfair, brk.message, TextAlign::Left, 42.0f * s, 0.05f * W,
                       y + 16.0f * s, text_style(b, kWhite4));
  text.draw_text_block(frame, kFontFigtree, brk.sub, TextAlign::Left, 22.0f * s, 0.05f * W,
                       y + 72.0f * s, text_style(b, kBreakSub));

  if (count >= 2) {
    for (size_t j = 0; j < count; ++j) {
      const float x = (static_cast<float>(j) - static_cast<float>(count - 1) / 2.0f) * 18.0f * s +
                      W / 2.0f - 4.0f * s;
      const bool current = j == ads.current;
      fill_rounded_rect(frame, current ? kGold4 : kWhite4, x, y - 22.0f * s, 8.0f * s, 8.0f * s,
                        4.0f * s, current ? b : 0.5f * b);
    }
  }
}

// The countdown pill in the band. It starts 10 x s below the band's top edge and the dots end
// 14 x s above it, so drawing it after them gives the picture drawing it before them would.
void draw_countdown(Canvas& canvas, FrameBuffer& frame, const BreakScene& brk, double t, float b) {
  if (!brk.ends_at) return;
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  TextRenderer& text = canvas.text();
  const float y = band_y(canvas, H, s);
  const std::string countdown = countdown_text(*brk.ends_at, t);
  const float tw = text.measure_text(kFontFigtreeBold, countdown, 36.0f * s);
  const float pw = 44.0f * s + tw;
  const float px = 0.95f * W - pw;
  fill_rounded_rect(frame, kGold4, px, y + 30.0f * s, pw, 62.0f * s, 31.0f * s, b);
  text.draw_text_block(frame, kFontFigtreeSemiBold, "BACK IN", TextAlign::Center, 16.0f * s,
                       px + pw / 2.0f, y + 10.0f * s, text_style(b, kBreakSub));
  text.draw_text_block(frame, kFontFigtreeBold, countdown, TextAlign::Center, 36.0f * s,
                       px + pw / 2.0f, y + 38.0f * s, text_style(b, kDark4));
}

// What a still ad with the band's still part depends on (the frame size aside, which empties
// the plates); empty for a video ad, which moves.
std::string still_break_key(const Canvas& canvas, const BreakScene& brk, const AdItem& ad,
                            const AdSchedule& ads) {
  std::string card;
  if (const auto* text = ad.get_if<AdItem::Text>()) {
    card = fmt::format("t{},{},{}|{}:{}|{}", text->color.r, text->color.g, text->color.b,
                       text->title.size(), text->title, text->body);
  } else if (const auto* image = ad.get_if<AdItem::Image>()) {
    card = "i" + image->path;
  } else {
    return {};
  }
  uint32_t ticker_bits = 0;
  std::memcpy(&ticker_bits, &canvas.ticker_height, sizeof ticker_bits);
  return fmt::format("break|{}|{}|{}|{}:{}|{}:{}|{}", brk.ads.size(), ads.current, ticker_bits,
                     brk.message.size(), brk.message, brk.sub.size(), brk.sub, card);
}

void draw_slate(Canvas& canvas, FrameBuffer& frame, const BreakScene& brk, double t, float b) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  TextRenderer& text = canvas.text();
  // Fully in, the slate's backdrop is the same picture on every render.
  if (b < 1.0f || !canvas.blit_plate(frame, "slate")) {
    const GradientPtr gradient = canvas.gradient_image(kSlateTop, kSlateBottom);
    canvas.blit_with_vignette(frame, *gradient, b, strength(0.6f * b));
    if (b >= 1.0f) canvas.store_plate("slate", frame);
  }
  text.draw_text_block(frame, kFontPlayfair, brk.message, TextAlign::Center, 84.0f * s, 0.5f * W,
                       0.3f * H, text_style(b, kWhite4, true));
  const TextBlock sub =
      canvas.fit_text(kFontFigtree, brk.sub, 0.7f * W, 0.15f * H, 32.0f * s, 16.0f * s);
  text.draw_text_with_effects(frame, sub, TextAlign::Center, text_style(0.9f * b, kSlateSub),
                              0.15f * W, 0.3f * H + 120.0f * s, 0.7f * W);
  if (brk.ends_at) {
    text.draw_text_block(frame, kFontFigtreeBold, countdown_text(*brk.ends_at, t),
                         TextAlign::Center, 96.0f * s, 0.5f * W, 0.58f * H, text_style(b, kGold4));
  }
}

// Black under a picture or video ad. At full opacity an opaque clear: over the opaque frame a
// render keeps it is the same picture, and it writes every byte itself.
void draw_black(FrameBuffer& frame, float a) {
  if (alpha_weight(a) >= 256) {
    frame.clear_opaque_black();
  } else {
    fill_rect(frame, kBlack4, 0.0f, 0.0f, static_cast<float>(frame.width()),
              static_cast<float>(frame.height()), a);
  }
}

// Black, then the picture over it at opacity a. A picture of the frame's size (a fitted cover
// picture) makes the two one pass, and fully opaque its copy alone writes every byte.
void draw_picture_ad(FrameBuffer& frame, const FittedPicture* picture, float a) {
  const uint32_t w = alpha_weight(a);
  const auto pixels = frame.pixels();
  const bool covers = picture && w > 0 && frame.has_pixels() &&
                      frame.clip() == ClipRect{0, 0, frame.width(), frame.height()} &&
                      picture->width == frame.width() && picture->height == frame.height() &&
                      picture->pixels.size() == pixels.size();
  if (covers && w < 256) {
    fade_over_black(pixels.data(), picture->pixels.data(), pixels.size() / 4, w);
    return;
  }
  if (!covers) draw_black(frame, a);
  if (picture) {
    blit_image(frame, picture->pixels, picture->width, picture->height, 0, 0, a,
               ImageAlpha::Ignore);
  }
}

}  // namespace

std::string countdown_text(double ends_at, double t) {
  const double d = ends_at - t;
  if (!(d > 0.0)) return "Starting now";
  const auto n = saturate_cast<int64_t>(std::ceil(d));
  return fmt::format("{:02}:{:02}", n / 60, n % 60);
}

AdSchedule ad_schedule(double el, float ad_seconds, size_t ad_count) {
  AdSchedule out;
  if (ad_count == 0) return out;
  const double e = std::max(el, 0.0);
  const double period = std::fmax(static_cast<double>(ad_seconds), 2.0);
  // A period count too large to hold gives the largest index before the modulo.
  const uint64_t turns = saturate_cast<uint64_t>(std::floor(e / period));
  out.current = static_cast<size_t>(turns % ad_count);
  const double phase = std::fmod(e, period);
  if (e > period && phase < 0.7) {
    out.previous = (ad_count + out.current - 1) % ad_count;
    out.fade_in = static_cast<float>(ease(phase / 0.7));
  }
  return out;
}

void draw_ad_card(Canvas& canvas, FrameBuffer& frame, const AdItem& ad, RenderSources& sources,
                  float a) {
  if (!(a > 0.0f)) return;
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;
  if (const auto* image = ad.get_if<AdItem::Image>()) {
    const FittedPicturePtr picture =
        canvas.load_picture_cached(sources, image->path, PictureMode::Cover);
    draw_picture_ad(frame, picture.get(), a);
  } else if (const auto* video = ad.get_if<AdItem::Video>()) {
    draw_black(frame, a);
    draw_source_full(canvas, frame, video_source_key(video->path, 1, 1), Placement::with_alpha(a),
                     sources);
  } else if (const auto* card = ad.get_if<AdItem::Text>()) {
    // At full opacity a text card covers the frame with the same picture on every render.
    std::string plate;
    if (a >= 1.0f) {
      plate = fmt::format("ad|{},{},{}|{}|{}|{}", card->color.r, card->color.g, card->color.b,
                          card->title.size(), card->title, card->body);
      if (canvas.blit_plate(frame, plate)) return;
    }
    const auto dim = [](uint8_t v) {
      return static_cast<uint8_t>(std::clamp(static_cast<float>(v) * 0.35f, 0.0f, 255.0f));
    };
    const Rgb dark{dim(card->color.r), dim(card->color.g), dim(card->color.b)};
    const GradientPtr gradient = canvas.gradient_image(card->color, dark);
    canvas.blit_with_vignette(frame, *gradient, a, strength(0.5f * a));
    const TextBlock title =
        canvas.fit_text(kFontPlayfair, card->title, 0.8f * W, 0.3f * H, 82.0f * s, 30.0f * s);
    const TextBlock body =
        canvas.fit_text(kFontFigtree, card->body, 0.7f * W, 0.2f * H, 38.0f * s, 18.0f * s);
    const float ht = block_height(title);
    const float hb = block_height(body);
    const float y0 = (H - 118.0f * s - (ht + 30.0f * s + hb)) * 0.5f;
    TextRenderer& text = canvas.text();
    text.draw_text_with_effects(frame, title, TextAlign::Center, text_style(a, kWhite4, true),
                                0.1f * W, y0, 0.8f * W);
    fill_rect(frame, kGold4, 0.5f * W - 30.0f * s, y0 + ht + 10.0f * s, 60.0f * s, 3.0f * s, a);
    text.draw_text_with_effects(frame, body, TextAlign::Center, text_style(a, kAdBody), 0.15f * W,
                                y0 + ht + 30.0f * s, 0.7f * W);
    if (!plate.empty()) canvas.store_plate(plate, frame);
  }
}

float break_opacity(const BreakScene& brk, double t) {
  const double el = t - brk.show.t0;
  float u = static_cast<float>(std::clamp(el / 0.8, 0.0, 1.0));
  if (!brk.show.visible) u = 1.0f - u;
  return ease(u);
}

float draw_break(Canvas& canvas, FrameBuffer& frame, const BreakScene& brk, double t,
                 RenderSources& sources) {
  const double el = t - brk.show.t0;
  const float b = break_opacity(brk, t);
  if (brk.show.visible || el < 0.8) canvas.set_animating();
  if (!(b > 0.0f)) return 0.0f;
  frame.reset_clip();
  if (brk.ads.empty()) {
    draw_slate(canvas, frame, brk, t, b);
    return b;
  }
  const AdSchedule schedule = ad_schedule(el, brk.ad_seconds, brk.ads.size());
  if (schedule.previous) {
    draw_ad_card(canvas, frame, brk.ads[*schedule.previous], sources, b);
    draw_ad_card(canvas, frame, brk.ads[schedule.current], sources, schedule.fade_in * b);
    draw_band_still(canvas, frame, brk, schedule, brk.ads.size(), b);
  } else {
    // Fully in, a still ad with the band is the same picture until the next ad: one plate,
    // with the countdown drawn over it.
    const AdItem& ad = brk.ads[schedule.current];
    const std::string plate =
        b >= 1.0f ? still_break_key(canvas, brk, ad, schedule) : std::string();
    if (plate.empty() || !canvas.blit_plate(frame, plate)) {
      const bool loading_before = canvas.pictures_loading();
      canvas.set_pictures_loading(false);
      draw_ad_card(canvas, frame, ad, sources, b);
      draw_band_still(canvas, frame, brk, schedule, brk.ads.size(), b);
      // A picture still on its way would leave black in the plate: draw again next time.
      if (!plate.empty() && !canvas.pictures_loading()) canvas.store_plate(plate, frame);
      canvas.set_pictures_loading(canvas.pictures_loading() || loading_before);
    }
  }
  draw_countdown(canvas, frame, brk, t, b);
  return b;
}

}  // namespace vesperine
