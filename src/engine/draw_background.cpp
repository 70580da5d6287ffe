// Everything behind the slide text: the background with its transition, the side panel, two
// pictures side by side, the layout shading and the corner picture, and the drawing of a
// source's newest frame.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>

#include "engine/layers.h"
#include "media/source_keys.h"

namespace vesperine {

namespace {

// Used both for the side panel and for the Cover backdrop, so a change here shows in both layouts.
constexpr Rgb kDefaultTop{28, 32, 58};
constexpr Rgb kDefaultBottom{92, 52, 74};
// Drawn behind the two side-by-side pictures.
constexpr Rgb kBackdropTop{12, 14, 22};
constexpr Rgb kBackdropBottom{40, 30, 52};
constexpr Rgb kGoldLine{224, 178, 82};
constexpr Rgb kWhiteRgb{255, 255, 255};
constexpr Rgb kBlackRgb{0, 0, 0};

std::string camera_key(const std::string& id) { return "c:" + id; }

// A camera without an entry gets the default framing, so callers need no check of their own.
CamAdjust framing_of(const Canvas& canvas, const std::string& id) {
  const auto& map = canvas.cam_adjust();
  const auto found = map.find(id);
  return found == map.end() ? CamAdjust{} : found->second;
}

// Sets the clip to the rectangle's pixel range within the current clip; false when empty.
bool clip_to_rect(FrameBuffer& frame, float x, float y, float w, float h) {
  const ClipRect clip = frame.clip();
  // The range is cut to the current clip, so nested calls can only narrow it and a transition's
  // clip still holds inside.
  const int32_t x0 = std::max(round_coord(x), clip.x0);
  const int32_t y0 = std::max(round_coord(y), clip.y0);
  const int32_t x1 = std::min(round_coord(x + w), clip.x1);
  const int32_t y1 = std::min(round_coord(y + h), clip.y1);
  // The clip is untouched on this path, so a caller may return at once without restoring it.
  if (x1 <= x0 || y1 <= y0) return false;
  set_clip(frame, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
           static_cast<float>(y1));
  return true;
}

// Undoes a clip_to_rect that returned true; the caller has to save the clip before that call.
void restore_clip(FrameBuffer& frame, const ClipRect& clip) {
  set_clip(frame, static_cast<float>(clip.x0), static_cast<float>(clip.y0),
           static_cast<float>(clip.x1), static_cast<float>(clip.y1));
}

void blit_gradient(Canvas& canvas, FrameBuffer& frame, Rgb c0, Rgb c1, int32_t x, int32_t y,
                   float alpha) {
  // The gradient is copied at its own size, not stretched, so it fills the frame only if the
  // canvas made it that large.
  const GradientPtr gradient = canvas.gradient_image(c0, c1);
  blit_image(frame, gradient->pixels, gradient->width, gradient->height, x, y, alpha,
             ImageAlpha::Ignore);
}

// Where the slow zoom puts the picture d seconds after it began: 0 to 6 % larger than the
// frame and back over 24 s, drifting sideways.
struct ZoomRect {
  float x, y, w, h;
};
ZoomRect slow_zoom_rect(float W, float H, const Placement& placement, double d) {
  // The cosine starts at rest: d = 0 gives 1.0, d = 12 gives the full 1.06 and d = 24 is back at
  // 1.0.
  const float zoom =
      static_cast<float>(1.0 + 0.06 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * d / 24.0)));
  const float sw = zoom * W;
  const float sh = zoom * H;
  const float drift = static_cast<float>(std::sin(d / 31.0));
  // Half the surplus width hangs over on each side and the drift uses at most 0.3 of it, so an
  // undisplaced picture still reaches both edges. For W = 1920 and d = 12, sw is 2035.2 and the
  // surplus 115.2; x is -57.6 plus about 13, or -44.6, and the right edge lands near 1990.6.
  return {placement.dx - (sw - W) * 0.5f + drift * (sw - W) * 0.3f,
          placement.dy - (sh - H) * 0.5f, sw, sh};
}

}  // namespace

void draw_source_full(Canvas& canvas, FrameBuffer& frame, const std::string& key,
                      const Placement& placement, RenderSources& sources) {
  // Noted before the frame is looked up, so a source that has no frame yet is still recorded as
  // used; it just draws nothing this time.
  canvas.note_source(key);
  const CaptureFramePtr source = sources.latest_frame(key);
  if (!source) return;
  const auto fw = static_cast<int32_t>(source->width);
  const auto fh = static_cast<int32_t>(source->height);
  // A frame of exactly the output's size is copied at whole-pixel positions; any other size is
  // stretched to the full frame, whatever its proportions.
  if (fw == frame.width() && fh == frame.height()) {
    blit_image(frame, source->pixels, fw, fh, round_coord(placement.dx), round_coord(placement.dy),
               placement.alpha, ImageAlpha::Ignore);
  } else {
    draw_image_scaled(frame, source->pixels, fw, fh, placement.dx, placement.dy,
                      static_cast<float>(frame.width()), static_cast<float>(frame.height()),
                      placement.alpha);
  }
}

// Fits the source's newest frame to the rectangle, enlarged and shifted by the framing, and clips
// away what hangs over. The caller's clip is back in place on return.
void draw_source_in_rect(Canvas& canvas, FrameBuffer& frame, const std::string& key,
                         const CamAdjust& adjust, RenderSources& sources, float x, float y, float w,
                         float h, float alpha) {
  canvas.note_source(key);
  const CaptureFramePtr source = sources.latest_frame(key);
  if (!source) return;
  const ClipRect saved = frame.clip();
  if (!clip_to_rect(frame, x, y, w, h)) return;
  // NaN is replaced first because std::clamp would pass it through. A zoom below 1 would leave
  // part of the rectangle uncovered.
  const float zoom = std::clamp(std::isnan(adjust.zoom) ? 1.0f : adjust.zoom, 1.0f, 4.0f);
  const float px = std::clamp(std::isnan(adjust.x) ? 0.0f : adjust.x, -1.0f, 1.0f);
  const float py = std::clamp(std::isnan(adjust.y) ? 0.0f : adjust.y, -1.0f, 1.0f);
  const auto fw = static_cast<int32_t>(source->width);
  const auto fh = static_cast<int32_t>(source->height);
  // With no zoom and a matching size there is nothing to resample, and the pan has no surplus to
  // move in, so a plain copy will do.
  if (zoom == 1.0f && w == static_cast<float>(fw) && h == static_cast<float>(fh)) {
    blit_image(frame, source->pixels, fw, fh, round_coord(x), round_coord(y), alpha,
               ImageAlpha::Ignore);
  } else {
    const float zw = w * zoom;
    const float zh = h * zoom;
    // The pan moves the picture within its surplus and so can never uncover an edge. With w = 100
    // and zoom 2 the surplus is 100: px = 0 starts at x - 50, px = -1 at x (left edges meet) and
    // px = 1 at x - 100 (right edges meet).
    draw_image_scaled(frame, source->pixels, fw, fh, x - (zw - w) * 0.5f - px * (zw - w) * 0.5f,
                      y - (zh - h) * 0.5f - py * (zh - h) * 0.5f, zw, zh, alpha);
  }
  restore_clip(frame, saved);
}

// Draws one background over the whole frame as a transition places it: shifted, faded or clipped
// to a column range. It replaces the caller's clip and leaves the frame unclipped, unlike
// draw_media_in_rect, which restores it.
void draw_background(Canvas& canvas, FrameBuffer& frame, const Background& bg,
                     const Placement& placement, bool slow_zoom, double t, double t0,
                     RenderSources& sources) {
  const float a = placement.alpha;
  // Written as a negation so that a NaN alpha also returns here. An invisible background does not
  // note its source either.
  if (!(a > 0.0f)) return;
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  if (placement.clip_mode == 1) {
    set_clip(frame, placement.clip_x0, 0.0f, placement.clip_x1, H);
  } else {
    frame.reset_clip();
  }
  if (const auto* color = bg.get_if<Background::Color>()) {
    fill_rect(frame, color->color, placement.dx, placement.dy, W, H, a);
  } else if (const auto* gradient = bg.get_if<Background::Gradient>()) {
    blit_gradient(canvas, frame, gradient->c0, gradient->c1, round_coord(placement.dx),
                  round_coord(placement.dy), a);
  } else if (const auto* image = bg.get_if<Background::Image>()) {
    const FittedPicturePtr picture =
        canvas.load_picture_cached(sources, image->path, PictureMode::Cover);
    // A picture that is not available draws nothing, leaving whatever is already in the frame.
    if (picture && !slow_zoom) {
      blit_image(frame, picture->pixels, picture->width, picture->height, round_coord(placement.dx),
                 round_coord(placement.dy), a, ImageAlpha::Ignore);
    } else if (picture) {
      // The zoom moves with time even when the live state stays the same, so further frames have
      // to be asked for.
      canvas.set_animating();
      const ZoomRect r = slow_zoom_rect(W, H, placement, t - t0);
      draw_image_scaled(frame, picture->pixels, picture->width, picture->height, r.x, r.y, r.w,
                        r.h, a);
    }
  } else if (const auto* video = bg.get_if<Background::Video>()) {
    // The key is built as in draw_media_in_rect, so a video shown whole or in a rectangle names
    // the same source.
    draw_source_full(canvas, frame, video_source_key(video->path, 1, 0), placement, sources);
  } else if (const auto* camera = bg.get_if<Background::Camera>()) {
    // Cameras take the rectangle path even at full size, because only that path applies the
    // framing. Its clip is cut to the one set above, so a column range still holds.
    draw_source_in_rect(canvas, frame, camera_key(camera->id), framing_of(canvas, camera->id),
                        sources, placement.dx, placement.dy, W, H, a);
  }
  frame.reset_clip();
}

// Draws any kind of background into a rectangle by covering it with a 16:9 box and letting the
// clip cut the overhang. Used for the side panel's picture, the two pictures and the corner
// picture.
void draw_media_in_rect(Canvas& canvas, FrameBuffer& frame, const Background& bg,
                        RenderSources& sources, float x, float y, float w, float h, float alpha) {
  if (!(alpha > 0.0f)) return;
  const ClipRect saved = frame.clip();
  // An empty rectangle ends here, which also keeps a zero height out of the division below.
  if (!clip_to_rect(frame, x, y, w, h)) return;
  // A 16:9 box covering the rectangle, centred on it.
  float bw = 0.0f;
  float bh = 0.0f;
  // A wide rectangle fixes the width, a narrow one the height. For 800 x 300 the box is 800 x 450
  // and starts 75 above; for 300 x 300 it is about 533 x 300 and starts about 117 to the left.
  if (w / h > 1.7777778f) {
    bw = w;
    bh = 9.0f * w / 16.0f;
  } else {
    bw = 16.0f * h / 9.0f;
    bh = h;
  }
  const float bx = x + (w - bw) * 0.5f;
  const float by = y + (h - bh) * 0.5f;
  if (const auto* color = bg.get_if<Background::Color>()) {
    // A plain colour has no proportions to keep, so it fills the rectangle itself and not the box.
    fill_rect(frame, color->color, x, y, w, h, alpha);
  } else if (const auto* gradient = bg.get_if<Background::Gradient>()) {
    const GradientPtr picture = canvas.gradient_image(gradient->c0, gradient->c1);
    draw_image_scaled(frame, picture->pixels, picture->width, picture->height, bx, by, bw, bh,
                      alpha);
  } else if (const auto* image = bg.get_if<Background::Image>()) {
    if (const FittedPicturePtr picture =
            canvas.load_picture_cached(sources, image->path, PictureMode::Cover)) {
      draw_image_scaled(frame, picture->pixels, picture->width, picture->height, bx, by, bw, bh,
                        alpha);
    }
  } else if (const auto* video = bg.get_if<Background::Video>()) {
    // Videos have no stored framing, hence the default one. The box covers the rectangle, so the
    // inner call's clip does not shrink the visible part.
    draw_source_in_rect(canvas, frame, video_source_key(video->path, 1, 0), CamAdjust{}, sources,
                        bx, by, bw, bh, alpha);
  } else if (const auto* camera = bg.get_if<Background::Camera>()) {
    draw_source_in_rect(canvas, frame, camera_key(camera->id), framing_of(canvas, camera->id),
                        sources, bx, by, bw, bh, alpha);
  }
  restore_clip(frame, saved);
}

// Picks one of three arrangements: side panel, two pictures, or the full background with its
// transition. The first two return early and show the current background directly, without a
// transition from the previous one.
void draw_background_stage(Canvas& canvas, FrameBuffer& frame, const OutputLive& out,
                           const StageFactors& factors, double t, RenderSources& sources) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const SlideLayout layout = out.look.layout;
  const bool side = layout == SlideLayout::SideLeft || layout == SlideLayout::SideRight;

  // Two pictures take precedence over the side panel, and with e at 0 a side layout shows its
  // background full frame like the others.
  if (side && !factors.two_pictures && factors.e > 0.0f) {
    // The side panel slides in with the text and out when the text goes.
    if (factors.e < 1.0f) canvas.set_animating();
    // Painted over the whole frame first; the picture then covers all but the panel's strip.
    canvas.blit_with_vignette(frame, *canvas.gradient_image(kDefaultTop, kDefaultBottom), 1.0f,
                              128);
    const float g = ease(factors.e);
    const float pw = 0.42f * W * g;
    const bool left = layout == SlideLayout::SideLeft;
    // The picture gives up the width the panel has gained. With W = 1000 and g = 0.5, pw is 210:
    // on the left the picture runs from 210 to 1000, on the right from 0 to 790.
    draw_media_in_rect(canvas, frame, out.background, sources, left ? pw : 0.0f, 0.0f, W - pw, H,
                       1.0f);
    // The line straddles the seam, 2 pixels to each side, so it must be drawn after the picture.
    fill_rect(frame, kGoldLine, (left ? pw : W - pw) - 2.0f, 0.0f, 4.0f, H, g);
    // The text area keeps its full width and travels with the panel. For W = 1000 on the left it
    // starts at -210 when g = 0.5 and at 0 when g = 1.
    canvas.text_area = {left ? pw - 0.42f * W : W - pw, 0.0f, 0.42f * W, H};
    return;
  }

  if (factors.two_pictures) {
    blit_gradient(canvas, frame, kBackdropTop, kBackdropBottom, 0, 0, 1.0f);
    const float bw = 0.475f * W;
    const float bh = bw * 9.0f / 16.0f;
    const float gap = 0.017f * W;
    // Centred, then raised by 4 % of the height. At 1920 x 1080 each picture is 912 x 513 with its
    // top at 240.3; x1 is 31.68 and x2 976.32, which leaves equal side margins.
    const float y = (H - bh) * 0.5f - 0.04f * H;
    const float x1 = (W - 2.0f * bw - gap) * 0.5f;
    const float x2 = x1 + bw + gap;
    fill_rect(frame, kWhiteRgb, x1 - 2.0f, y - 2.0f, bw + 4.0f, bh + 4.0f, 0.18f);
    draw_media_in_rect(canvas, frame, out.background, sources, x1, y, bw, bh, 1.0f);
    fill_rect(frame, kWhiteRgb, x2 - 2.0f, y - 2.0f, bw + 4.0f, bh + 4.0f, 0.18f * factors.pa);
    // out.pip must be set whenever two_pictures is. Border and picture share the factor pa, so
    // they fade together while the first picture stays solid.
    draw_media_in_rect(canvas, frame, *out.pip, sources, x2, y, bw, bh, factors.pa);
    return;
  }

  // The background with its transition; the previous one stays opaque underneath.
  const double p = (t - out.bg_t0) / 0.6;
  const bool slow_zoom = out.look.slow_zoom;
  // The transition lasts 0.6 s, so p is 0.5 after 0.3 s. A cut, or a missing previous background,
  // goes straight to the plain draw.
  if (p < kRunning && out.prev_background && out.transition != Transition::Cut) {
    canvas.set_animating();
    const float g = static_cast<float>(ease(p));
    const auto [prev, cur] = transition_placements(out.transition, g, W, H, PreviousFades::No);
    // The previous background's zoom is timed from 30 s before the change, so it is at d = 30 when
    // the transition starts, a zoom of 1.03. covering_picture is given the same offset, so both
    // ways of drawing agree.
    draw_background(canvas, frame, *out.prev_background, prev, slow_zoom, t, out.bg_t0 - 30.0,
                    sources);
    draw_background(canvas, frame, out.background, cur, slow_zoom, t, out.bg_t0, sources);
  } else {
    draw_background(canvas, frame, out.background, Placement{}, slow_zoom, t, out.bg_t0, sources);
  }
}

namespace {

// A background that is one picture covering the whole frame, opaque: a picture (still, or with
// slow zoom at the moment) or a gradient.
struct CoveringPicture {
  std::shared_ptr<const void> owner;  // keeps the pixels alive
  std::span<const uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  bool scaled = false;  // drawn into `rect`, else copied at (0, 0)
  ZoomRect rect{};
};

// Returns nothing for colours, videos, cameras, unavailable pictures and pictures that would leave
// part of the frame bare.
std::optional<CoveringPicture> covering_picture(Canvas& canvas, const FrameBuffer& frame,
                                                const Background& bg, bool slow_zoom, double t,
                                                double t0, RenderSources& sources) {
  const auto frame_sized = [&](int32_t w, int32_t h) {
    return w == frame.width() && h == frame.height();
  };
  if (const auto* gradient = bg.get_if<Background::Gradient>()) {
    GradientPtr picture = canvas.gradient_image(gradient->c0, gradient->c1);
    if (!picture || !frame_sized(picture->width, picture->height)) return std::nullopt;
    // Taken before the pointer is moved from, since the move leaves `picture` null.
    const std::span<const uint8_t> pixels = picture->pixels;
    return CoveringPicture{std::move(picture), pixels, frame.width(), frame.height()};
  }
  const auto* image = bg.get_if<Background::Image>();
  if (!image) return std::nullopt;
  FittedPicturePtr picture = canvas.load_picture_cached(sources, image->path, PictureMode::Cover);
  if (!picture) return std::nullopt;
  CoveringPicture out{nullptr, picture->pixels, picture->width, picture->height};
  if (slow_zoom) {
    const ZoomRect r = slow_zoom_rect(static_cast<float>(frame.width()),
                                      static_cast<float>(frame.height()), Placement{}, t - t0);
    // Checked on rounded edges, as whole pixels decide coverage: a gap of even one column would
    // keep old frame contents.
    if (round_coord(r.x) > 0 || round_coord(r.y) > 0 || round_coord(r.x + r.w) < frame.width() ||
        round_coord(r.y + r.h) < frame.height()) {
      return std::nullopt;
    }
    out.scaled = true;
    out.rect = r;
  } else if (!frame_sized(picture->width, picture->height)) {
    return std::nullopt;
  }
  // Moved last, because the size check above still reads the picture.
  out.owner = std::move(picture);
  return out;
}

// Turns the picture into a layer for draw_stage_layers. A picture that is not scaled keeps the
// layer's default position, and only a scaled one asks for further frames.
StageLayer covering_layer(Canvas& canvas, const CoveringPicture& picture, float alpha,
                          const StoreShade& shade) {
  StageLayer layer{picture.pixels, picture.width, picture.height};
  layer.opacity = alpha;
  layer.shade = shade;
  if (picture.scaled) {
    canvas.set_animating();
    layer.stretched = true;
    layer.x = picture.rect.x;
    layer.y = picture.rect.y;
    layer.w = picture.rect.w;
    layer.h = picture.rect.h;
  }
  return layer;
}

}  // namespace

// Draws background and layout shading together when the stage consists of covering pictures. Each
// false return comes before the first write to the frame, so the separate drawing steps can still
// be used instead.
bool draw_shaded_picture_stage(Canvas& canvas, FrameBuffer& frame, const OutputLive& out, float e,
                               bool fading, double t, RenderSources& sources,
                               std::vector<uint8_t>* copy_into) {
  const Look& look = out.look;
  if (!frame.has_pixels()) return false;
  // The shading draw_layout_shading would put over it, as a dim and a vignette strength.
  uint32_t dim = 0;
  uint32_t k = 0;
  // The conditions and strengths repeat those of draw_layout_shading and must change along with
  // them, or the look would jump when drawing switches between the two ways.
  switch (look.layout) {
    case SlideLayout::Full:
      if (e > 0.0f && look.dim > 0.0f) dim = alpha_weight(e * look.dim);
      if (look.vignette) k = 166;
      break;
    case SlideLayout::LowerThird:
      if (look.vignette) k = 102;
      break;
    case SlideLayout::Cover:
    case SlideLayout::SideLeft:
    case SlideLayout::SideRight:
      // The backdrop or the side panel comes with the text; without it nothing is shaded.
      if (e > 0.0f) return false;
      break;
    case SlideLayout::Transparent:
      break;
  }
  const StoreShade shade{dim, canvas.vignette(), k};
  const auto current =
      covering_picture(canvas, frame, out.background, look.slow_zoom, t, out.bg_t0, sources);
  if (!current) return false;
  StageLayer layers[2];
  size_t count = 0;
  if (!fading) {
    layers[count++] = covering_layer(canvas, *current, 1.0f, shade);
  } else {
    // A fade: the previous background opaque underneath, the current one over it at g.
    if (out.transition != Transition::Fade || !out.prev_background) return false;
    const auto previous = covering_picture(canvas, frame, *out.prev_background, look.slow_zoom,
                                           t, out.bg_t0 - 30.0, sources);
    if (!previous) return false;
    canvas.set_animating();
    const float g = static_cast<float>(ease((t - out.bg_t0) / 0.6));
    // An opacity that rounds to weight 0 would make the current picture invisible, so the previous
    // one is drawn alone and carries the shading.
    if (alpha_weight(g) == 0) {
      layers[count++] = covering_layer(canvas, *previous, 1.0f, shade);
    } else {
      // The lower layer gets an empty shade and the top one the real shade, so the shading is
      // applied once.
      layers[count++] = covering_layer(canvas, *previous, 1.0f, StoreShade{});
      layers[count++] = covering_layer(canvas, *current, g, shade);
    }
  }
  frame.reset_clip();
  std::span<uint8_t> copy;
  if (copy_into) {
    // Sized before the span is taken, since resizing may move the storage. The size is whole rows,
    // stride times height; without copy_into the span stays empty.
    copy_into->resize(frame.stride() * static_cast<size_t>(frame.height()));
    copy = *copy_into;
  }
  draw_stage_layers(frame, std::span<const StageLayer>(layers, count), canvas.bands_for(frame),
                    copy);
  return true;
}

// Darkens the finished background before the text goes on top. e is how far the text has come in:
// in Full it scales the dim but not the vignette, in Cover it scales both backdrop and vignette.
void draw_layout_shading(Canvas& canvas, FrameBuffer& frame, const Look& look, float e) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  switch (look.layout) {
    case SlideLayout::Full:
      if (e > 0.0f && look.dim > 0.0f) fill_rect(frame, kBlackRgb, 0.0f, 0.0f, W, H, e * look.dim);
      if (look.vignette) canvas.apply_vignette(frame, 166);
      break;
    case SlideLayout::LowerThird:
      if (look.vignette) canvas.apply_vignette(frame, 102);
      break;
    case SlideLayout::Cover: {
      // The strength counts in 256ths. At e = 1 it is 0.65 * 256 = 166.4, cut to 166, the same as
      // Full uses; at e = 0.5 it is 83.
      const uint32_t k =
          look.vignette ? static_cast<uint32_t>(std::min(std::max(e, 0.0f) * 0.65f, 1.0f) * 256.0f)
                        : 0;
      if (e > 0.0f) {
        canvas.blit_with_vignette(frame, *canvas.gradient_image(kDefaultTop, kDefaultBottom), e, k);
      } else if (k > 0) {
        canvas.apply_vignette(frame, k);
      }
      break;
    }
    // The side layouts get their panel in draw_background_stage, so nothing is added here.
    case SlideLayout::Transparent:
    case SlideLayout::SideLeft:
    case SlideLayout::SideRight:
      break;
  }
}

// Draws shadow, white border and picture in that order, each covering part of the one before, then
// narrows the text area. out.pip must be set.
void draw_corner_picture(Canvas& canvas, FrameBuffer& frame, const OutputLive& out, float pa,
                         RenderSources& sources) {
  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  // Border, shadow and corner radii are given for a frame 720 high; at 1080 s is 1.5 and the
  // border 6 pixels.
  const float s = H / 720.0f;
  const float size = std::isnan(out.pip_size) ? 0.2f : std::clamp(out.pip_size, 0.2f, 0.55f);
  const float bw = size * W;
  const float bh = bw * 9.0f / 16.0f;
  const float mg = 0.03f * W;
  // Odd corners are on the right and those below 2 at the top: 0 is top left, 1 top right, 2
  // bottom left, 3 bottom right.
  const bool right = (out.pip_corner % 2) == 1;
  const bool top = out.pip_corner < 2;
  const float x = right ? W - bw - mg : mg;
  // At 1920 x 1080 and size 0.2 the picture is 384 x 216; its top is at 129.6 in an upper corner
  // and at 648 in a lower one.
  const float y = top ? 0.12f * H : H - bh - 0.2f * H;
  // The floor of 2 pixels takes over on frames less than 360 high.
  const float b = std::max(4.0f * s, 2.0f);
  fill_rounded_rect(frame, kBlackRgb, x - b + 8.0f * s, y - b + 10.0f * s, bw + 2.0f * b,
                    bh + 2.0f * b, 10.0f * s, 0.4f * pa);
  fill_rounded_rect(frame, kWhiteRgb, x - b, y - b, bw + 2.0f * b, bh + 2.0f * b, 8.0f * s,
                    0.95f * pa);
  draw_media_in_rect(canvas, frame, *out.pip, sources, x, y, bw, bh, pa);
  const SlideLayout layout = out.look.layout;
  // The other layouts keep the text area they already have.
  if (layout == SlideLayout::Full || layout == SlideLayout::Cover ||
      layout == SlideLayout::Transparent) {
    // The strip taken from the text grows with pa, so the text makes room as the picture fades in.
    // At W = 1920, size 0.2 and pa = 1 it is 384 + 86.4 = 470.4, leaving 1449.6 for the text.
    const float n = (bw + 0.045f * W) * pa;
    canvas.text_area = right ? std::array<float, 4>{0.0f, 0.0f, W - n, H}
                             : std::array<float, 4>{n, 0.0f, W - n, H};
  }
}

}  // namespace vesperine
