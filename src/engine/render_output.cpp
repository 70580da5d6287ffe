// Composition of one output: which record it draws, the fades of the moment, and the fixed
// order of the layers.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/text_layout.h"
#include "media/source_keys.h"

namespace vesperine {

namespace {

bool placed_on(const Where& where, int index) { return index == 1 ? where.stream : where.screen; }

// 1 when the slide shows text (any kind but Media), else 0.
float text_presence(const std::optional<Slide>& slide) {
  return slide && slide->kind != SlideKind::Media ? 1.0f : 0.0f;
}

// What drawing the background would have recorded, for a background hidden under the Cover
// backdrop: its source stays running, and a picture stays fitted for when the text goes.
void keep_background_warm(Canvas& canvas, const OutputLive& o, RenderSources& sources) {
  const Background& bg = o.background;
  if (const auto* video = bg.get_if<Background::Video>()) {
    canvas.note_source(video_source_key(video->path, 1, 0));
  } else if (const auto* camera = bg.get_if<Background::Camera>()) {
    canvas.note_source("c:" + camera->id);
  } else if (const auto* image = bg.get_if<Background::Image>()) {
    if (canvas.load_picture_cached(sources, image->path, PictureMode::Cover) && o.look.slow_zoom) {
      canvas.set_animating();
    }
  }
}

// Everything a still slide's picture depends on besides the stage under it (the lower texts
// can lift its credit line or have it give way).
std::string slide_plate_key(const Slide& slide, const Look& look, const std::array<float, 4>& area,
                            float bottom_line, const TextRect& credit) {
  const auto bits = [](float v) {
    uint32_t out = 0;
    std::memcpy(&out, &v, sizeof out);
    return out;
  };
  return fmt::format("|slide|{}|{}:{}|{}:{}|{},{},{},{},{},{},{},{},{},{},{}|{},{},{},{},{}|{},{},{},{}",
                     static_cast<int>(slide.kind), slide.text.size(), slide.text,
                     slide.caption.size(), slide.caption, static_cast<int>(look.font), look.color.r,
                     look.color.g, look.color.b, bits(look.size), look.shadow, look.outline,
                     look.boxed, look.uppercase_lyrics, static_cast<int>(look.layout),
                     bits(look.dim), bits(area[0]), bits(area[1]), bits(area[2]), bits(area[3]),
                     bits(bottom_line), bits(credit.x), bits(credit.y), bits(credit.w),
                     bits(credit.h));
}

// Everything a settled background stage with its shading depends on (the frame size aside,
// which empties the plates).
std::string stage_plate_key(const Background& bg, const Look& look, float e) {
  uint32_t dim_bits = 0;
  std::memcpy(&dim_bits, &look.dim, sizeof dim_bits);
  std::string key = fmt::format("stage|{}|{}|{}|{}|", static_cast<int>(look.layout), dim_bits,
                                look.vignette ? 1 : 0, e == 1.0f ? 1 : 0);
  if (const auto* color = bg.get_if<Background::Color>()) {
    key += fmt::format("c{},{},{}", color->color.r, color->color.g, color->color.b);
  } else if (const auto* gradient = bg.get_if<Background::Gradient>()) {
    key += fmt::format("g{},{},{},{},{},{}", gradient->c0.r, gradient->c0.g, gradient->c0.b,
                       gradient->c1.r, gradient->c1.g, gradient->c1.b);
  } else if (const auto* image = bg.get_if<Background::Image>()) {
    key += "i" + image->path;
  }
  return key;
}

// Whether every picture the background stage draws is a colour, a gradient or a still
// picture. A video or camera is not drawn band by band: a newer frame could reach the lower
// bands.
bool stage_of_stills(const OutputLive& o, bool bg_moving, bool two_pictures) {
  const auto still = [](const Background& bg) {
    return bg.is<Background::Color>() || bg.is<Background::Gradient>() ||
           bg.is<Background::Image>();
  };
  return still(o.background) && (!bg_moving || !o.prev_background || still(*o.prev_background)) &&
         (!two_pictures || !o.pip || still(*o.pip));
}

// The fades of one output at t that its stage and the layers over it follow.
struct OutputFactors {
  float cf = 1.0f;  // clean view: 0 hides the text and the graphics
  bool clean_running = false;
  float pa = 1.0f;  // the picture-in-picture coming in
  double p = 0.0;   // the slide transition's progress
  bool slide_running = false;
  float e = 0.0f;  // text presence x clean factor: the strength of the layout's shading
};

OutputFactors output_factors(const OutputLive& o, double t) {
  OutputFactors f;
  const double clean_x = 2.0 * (t - o.clean_t0);
  const float cx = static_cast<float>(std::clamp(clean_x, 0.0, 1.0));
  const float cu = 1.0f - cx;
  f.cf = o.clean ? cu * cu * cu : 1.0f - cu * cu * cu;
  f.clean_running = clean_x < kRunning;
  f.pa = static_cast<float>(ease((t - o.pip_t0) / 0.6));
  f.p = (t - o.slide_t0) / 0.6;
  f.slide_running = f.p < kRunning && o.transition != Transition::Cut;
  float k = text_presence(o.slide);
  if (f.slide_running) {
    const float k0 = text_presence(o.prev_slide);
    k = k0 + (k - k0) * static_cast<float>(ease(f.p));
  }
  f.e = k * f.cf;
  return f;
}

// Rows of a band of about 256 KB (a quarter of a core's second-level cache), at least 8.
int32_t band_rows(const FrameBuffer& frame) {
  constexpr size_t kBandBytes = 256 * 1024;
  const size_t stride = std::max<size_t>(frame.stride(), 1);
  return static_cast<int32_t>(std::max<size_t>(8, kBandBytes / stride));
}

// The lower texts of one render, once the text area is final: where each one's rule puts it,
// the slide's text they keep off, and where each is drawn. The ticker and caption boxes are
// already in; `g` is the opacity the lower third will be drawn at.
void plan_lower_texts(Canvas& canvas, const LiveState& live, const OutputLive& o, int index,
                      double t, float cf, bool slide_running, float g) {
  LowerTexts& lower = canvas.lower_texts;
  const float W = static_cast<float>(canvas.frame_width());
  const float H = lower.floor;
  if (cf > 0.0f) {
    if (o.slide) lower[LowerText::Credit] = credit_line_of(canvas, *o.slide, o.look, H);
    if (slide_running && o.prev_slide && lower[LowerText::Credit].empty()) {
      lower[LowerText::Credit] = credit_line_of(canvas, *o.prev_slide, o.look, H);
    }
    if (o.slide) slide_text_of(canvas, *o.slide, o.look, H, lower.slide_text);
    if (slide_running && o.prev_slide) {
      slide_text_of(canvas, *o.prev_slide, o.look, H, lower.slide_text);
    }
  }
  lower[LowerText::LowerThird] = lower_third_natural(canvas, live.lower_third, index, t, g, W, H);
  lower.place(H / 720.0f);
}

}  // namespace

std::pair<Placement, Placement> transition_placements(Transition transition, float g, float W,
                                                      float H, PreviousFades previous_fades) {
  const bool fades = previous_fades == PreviousFades::Yes;
  Placement prev;
  Placement cur;
  switch (transition) {
    case Transition::Fade:
      if (fades) prev.alpha = 1.0f - g;
      cur.alpha = g;
      break;
    case Transition::Push:
      prev.dx = -g * W;
      cur.dx = (1.0f - g) * W;
      break;
    case Transition::Rise:
      prev.dy = -0.03f * H * g;
      if (fades) prev.alpha = 1.0f - g;
      cur.dy = 0.06f * H * (1.0f - g);
      cur.alpha = g;
      break;
    case Transition::Wipe:
      prev.clip_mode = 1;
      prev.clip_x0 = g * W;
      prev.clip_x1 = W;
      cur.clip_mode = 1;
      cur.clip_x0 = 0.0f;
      cur.clip_x1 = g * W;
      break;
    case Transition::Cut:
      break;
  }
  return {prev, cur};
}

bool same_picture_on_both(const LiveState& live, double t) {
  const OutputLive& screen = live.outputs[0];
  const OutputLive& stream = live.outputs[1];
  if (!live.mirror && !(screen == stream)) {
    // Two records still give one picture under a break that covers both outputs: of a record,
    // only its clean view and black reach what is drawn over the break.
    const bool covered =
        live.brk.place.screen && live.brk.place.stream && break_opacity(live.brk, t) >= 1.0f;
    if (!covered || screen.clean != stream.clean || screen.clean_t0 != stream.clean_t0 ||
        screen.black != stream.black || screen.black_t0 != stream.black_t0) {
      return false;
    }
  }
  // Placed alike, or hidden for longer than its fade (then neither output draws it).
  const auto alike = [t](const Where& where, const Showable& show, double fade) {
    return where.screen == where.stream || (!show.visible && t - show.t0 >= fade);
  };
  const LogoBug& logo = live.logo;
  const bool badge = live.is_live && logo.live_badge && logo.place.stream &&
                     !(!logo.show.visible && t - logo.show.t0 >= 0.55);
  return !badge && alike(live.title.place, live.title.show, 0.55) &&
         alike(live.lower_third.place, live.lower_third.show, 0.55) &&
         alike(live.ticker.place, live.ticker.show, 0.55) &&
         alike(live.caption.place, live.caption.show, 0.55) && alike(logo.place, logo.show, 0.55) &&
         alike(live.brk.place, live.brk.show, 0.8);
}

bool same_stage_on_both(const LiveState& live, double t) {
  if (live.mirror) return true;
  const OutputLive& a = live.outputs[0];
  const OutputLive& b = live.outputs[1];
  const bool look_alike = a.look.layout == b.look.layout && a.look.slow_zoom == b.look.slow_zoom &&
                          a.look.dim == b.look.dim && a.look.vignette == b.look.vignette;
  if (!look_alike || !(a.background == b.background) ||
      !(a.prev_background == b.prev_background) || a.bg_t0 != b.bg_t0 ||
      a.transition != b.transition || !(a.pip == b.pip) || a.pip_layout != b.pip_layout ||
      a.pip_t0 != b.pip_t0) {
    return false;
  }
  return output_factors(a, t).e == output_factors(b, t).e;
}

bool Canvas::render_output(FrameBytes& pixels, uint64_t pixels_id, uint32_t width,
                           uint32_t height, const LiveState& live, int index, double t,
                           RenderSources& sources) {
  const uint32_t w = std::min<uint32_t>(width, FrameBuffer::kMaxSide);
  const uint32_t h = std::min<uint32_t>(height, FrameBuffer::kMaxSide);
  const Twin twin{true, render_count_, &live, live.version, t, w, h};
  if (index == 1 && twin_ == twin) {
    // Drawing it again would give output 0's very bytes, so output 0's frame serves both. From
    // the same record it would also record the same sources; from another (under a break) it
    // is drawn without pixels for them.
    twin_.valid = false;
    // The same picture: the same room and the same texts left out.
    room_glides_[1] = room_glides_[0];
    waiting_[1] = waiting_[0];
    if (!live.mirror && !(live.outputs[0] == live.outputs[1])) {
      FrameBuffer hidden =
          FrameBuffer::without_pixels(static_cast<int32_t>(w), static_cast<int32_t>(h));
      render_output(hidden, live, index, t, sources);
    }
    return false;
  }
  twin_.valid = false;
  const bool same_picture = index == 0 && same_picture_on_both(live, t);
  // Two pictures that differ only above their stage: output 0 keeps a copy of its stage and
  // output 1 takes it in exchange for its buffer instead of drawing the stage again.
  stage_share_ = StageShare::None;
  const bool stream_covered =
      placed_on(live.brk.place, 1) && break_opacity(live.brk, t) >= 1.0f;
  if (index == 0 && !same_picture && !stream_covered && same_stage_on_both(live, t)) {
    stage_share_ = StageShare::Keep;
    stage_twin_ = Twin{};
  } else if (index == 1 && stage_twin_ == twin) {
    stage_share_ = StageShare::Take;
  }
  stage_twin_for_ = twin;
  // Not cleared: every render begins with a layer that writes every byte (a plate copy, the
  // opaque black clear, a settled gradient, or the first card of a break that is fully in).
  FrameBuffer frame =
      FrameBuffer::adopt(static_cast<int32_t>(w), static_cast<int32_t>(h), std::move(pixels));
  // What the buffer holds is known only until this render draws into it.
  frame_holds_ = KeptPixels{};
  const auto kept = std::find_if(kept_pixels_.begin(), kept_pixels_.end(),
                                 [&](const KeptPixels& k) { return k.buffer == pixels_id; });
  if (pixels_id != 0 && kept != kept_pixels_.end()) {
    if (kept->width == frame.width() && kept->height == frame.height()) frame_holds_ = *kept;
    kept_pixels_.erase(kept);
  }
  frame_plate_ = 0;
  render_output(frame, live, index, t, sources);
  plate_rows_ = frame_plate_ != 0 && frame.tracking_rows()
                    ? PlateRows{frame_plate_, frame.touched_begin(), frame.touched_end()}
                    : PlateRows{};
  if (pixels_id != 0 && plate_rows_.plate != 0) {
    if (kept_pixels_.size() >= kMaxKeptPixels) kept_pixels_.erase(kept_pixels_.begin());
    kept_pixels_.push_back(KeptPixels{pixels_id, frame.width(), frame.height(), plate_rows_});
  }
  frame.untrack_rows();
  frame_holds_ = KeptPixels{};
  frame_plate_ = 0;
  stage_share_ = StageShare::None;
  if (index == 1) stage_twin_.valid = false;
  pixels = frame.release_pixels();
  if (same_picture) twin_ = twin;
  return true;
}

void Canvas::render_output(FrameBuffer& frame, const LiveState& live, int index, double t,
                           RenderSources& sources) {
  // 1. In same-picture mode the stream draws output 0's record, but every Where flag and the
  //    live badge still follow the output index.
  const OutputLive& o = live.mirror ? live.outputs[0] : live.outputs[index == 1 ? 1 : 0];
  const Look& look = o.look;

  // 2. Frame size.
  adopt_frame_size(frame.width(), frame.height());

  const float W = static_cast<float>(frame.width());
  const float H = static_cast<float>(frame.height());
  const float s = H / 720.0f;

  // 5. The factors of this output.
  const OutputFactors factors = output_factors(o, t);
  const float cf = factors.cf;
  const float pa = factors.pa;
  const float e = factors.e;
  const double p = factors.p;
  const bool slide_running = factors.slide_running;
  if (factors.clean_running || pa < 1.0f) set_animating();
  const bool two_pictures = o.pip.has_value() && o.pip_layout == PipLayout::Side;

  // 4. Camera framing.
  sync_cam_adjust(live.cam_adjust);

  // 8. The bottom line: above the ticker band and the caption box. (Worked out before the
  //    background is drawn; it draws nothing.)
  ticker_height = 0.0f;
  const Ticker& ticker = live.ticker;
  if (placed_on(ticker.place, index) && (ticker.show.visible || t - ticker.show.t0 < 0.55)) {
    float u = static_cast<float>(std::clamp((t - ticker.show.t0) / 0.55, 0.0, 1.0));
    if (!ticker.show.visible) u = 1.0f - u;
    ticker_height = 44.0f * s * ease(u);
  }
  // The captions keep the room of their most lines whatever the newest one needs, so that
  // nothing above them moves with every line typed; that room glides as they come and go.
  const Caption& caption = live.caption;
  float caption_room = 0.0f;
  if (placed_on(caption.place, index) &&
      (caption.auto_clear <= 0.0f ||
       static_cast<float>(t - caption.last_t) < caption.auto_clear + 0.4f) &&
      caption.show.visible && !caption.lines.empty()) {
    caption_room = caption_room_height(*this, caption, W, s);
  }
  RoomGlides& glides = room_glides_[index == 1 ? 1 : 0];
  const bool glide = o.transition != Transition::Cut;
  glides.captions.aim(caption_room, t, glide, H);
  caption_block_height = glides.captions.at(t);
  bottom_line = H - 26.0f * s - ticker_height - caption_block_height;
  band_top = H;
  // The lowest the slide's full-area text may reach: above every text along the bottom that is
  // on or still going (each as it stands once settled), gliding there with the slide's time.
  const float gap = 6.0f * s;
  const float ticker_room = ticker_height > 0.0f ? 44.0f * s : 0.0f;
  float slide_floor = H;
  if (ticker_room > 0.0f) slide_floor = H - ticker_room - gap;
  const float settled_line = H - 26.0f * s - ticker_room - caption_room;
  if (caption_room > 0.0f) slide_floor = std::fmin(slide_floor, settled_line);
  const LowerThird& lower_third = live.lower_third;
  if (placed_on(lower_third.place, index) &&
      (lower_third.show.visible || t - lower_third.show.t0 < 0.55)) {
    slide_floor = std::fmin(slide_floor, settled_line - 42.0f * s - 92.0f * s - gap);
  }
  glides.slide_floor.aim(slide_floor, t, glide, H);
  slide_floor = glides.slide_floor.at(t);
  const bool room_moving = glides.captions.moving(t) || glides.slide_floor.moving(t) ||
                           glides.slide_ceiling.moving(t);
  if (room_moving) set_animating();
  // The lower texts known before anything is drawn; the credit line, the lower third and the
  // slide's text join them once the text area is final.
  lower_texts.clear(H);
  if (ticker_height > 0.0f) lower_texts[LowerText::Ticker] = ticker_band_rect(W, H, ticker_height);
  size_t caption_block_lines = 0;
  if (caption_opacity(caption, index, t) > 0.0f) {
    if (const auto block = layout_captions(*this, caption, W, s)) {
      caption_block_lines = block->lines.size();
      caption_boxes_of(*block, W, H, ticker_height, caption_lines_kept(*this, caption, W, s),
                       lower_texts.caption_boxes);
      lower_texts[LowerText::Captions] = lower_texts.caption_boxes.back();
    }
  }
  const float early_break =
      placed_on(live.brk.place, index) ? break_opacity(live.brk, t) : 0.0f;
  const TextRect logo_box =
      cf > 0.0f ? logo_box_of(*this, live.logo, index == 1 && live.is_live, index, t, W, H, cf,
                              sources)
                : TextRect{};
  bool lower_texts_planned = false;
  const auto plan_lower_texts_once = [&] {
    if (lower_texts_planned) return;
    // The slide's text is laid out above the texts along the bottom, and below the logo where
    // its lines would reach it once the room has settled.
    const std::array<float, 4> area = text_area;
    const auto end_area_at = [&](float floor) {
      text_area[3] = std::fmin(area[3], std::fmax(floor - area[1], 0.0f));
    };
    float ceiling = 0.0f;
    if (!logo_box.empty() && o.slide) {
      end_area_at(glides.slide_floor.target());
      slide_words_.clear();
      slide_text_of(*this, *o.slide, look, H, slide_words_);
      const bool reaches = std::any_of(slide_words_.begin(), slide_words_.end(),
                                       [&](const TextRect& line) { return line.overlaps(logo_box); });
      if (reaches) ceiling = logo_box.bottom() + gap;
    }
    glides.slide_ceiling.aim(ceiling, t, glide, H);
    ceiling = glides.slide_ceiling.at(t);
    if (glides.slide_ceiling.moving(t)) set_animating();
    end_area_at(slide_floor);
    const float bottom = text_area[1] + text_area[3];
    if (ceiling > text_area[1] && ceiling < bottom) {
      text_area[1] = ceiling;
      text_area[3] = bottom - ceiling;
    }
    plan_lower_texts(*this, live, o, index, t, cf, slide_running, (1.0f - early_break) * cf);
    lower_texts_planned = true;
  };

  // A break fully in covers the whole frame with opaque layers. Everything under it is drawn
  // into a frame without pixels: no pixel work, but the sources it shows stay wanted, its
  // pictures are fitted and its animation keeps the loop going, exactly as when drawn.
  const bool break_covers = placed_on(live.brk.place, index) && break_opacity(live.brk, t) >= 1.0f;
  FrameBuffer hidden = FrameBuffer::without_pixels(break_covers ? frame.width() : 0,
                                                   break_covers ? frame.height() : 0);
  FrameBuffer& under = break_covers ? hidden : frame;

  // 3, 6, 7, 9. Clear, text area, the background stage and the layout shading. A settled
  //    background with its shading is the same picture on every render: it is drawn once into
  //    a plate and copied afterwards.
  text_area = {0.0f, 0.0f, W, H};
  force_shadow = look.layout == SlideLayout::Transparent;
  const bool side = look.layout == SlideLayout::SideLeft || look.layout == SlideLayout::SideRight;
  const bool bg_moving =
      (t - o.bg_t0) / 0.6 < kRunning && o.prev_background && o.transition != Transition::Cut;
  const bool still_kind = o.background.is<Background::Gradient>() ||
                          o.background.is<Background::Color>() ||
                          (o.background.is<Background::Image>() && !look.slow_zoom);
  // Cover with the text fully in hides the background under an opaque backdrop: the stage is
  // the same whatever the background does.
  const bool cover_full = look.layout == SlideLayout::Cover && e == 1.0f;
  const bool plate_ok = (still_kind || cover_full) && !bg_moving && !two_pictures &&
                        !(side && e > 0.0f) && (e == 0.0f || e == 1.0f);
  // A still text slide over a still stage, with nothing drawn between them, joins the stage
  // in one plate (its band_top goes with it).
  const bool corner = o.pip && o.pip_layout == PipLayout::Corner;
  const bool ticker_settled = ticker_height == 0.0f || ticker_height == 44.0f * s;
  const bool slide_in_plate = plate_ok && !corner && cf == 1.0f && !slide_running && o.slide &&
                              o.slide->kind != SlideKind::Media && ticker_settled && !room_moving;
  bool slide_drawn = false;
  if (plate_ok) {
    const std::string stage_key = cover_full ? fmt::format("stage|cover|{}", look.vignette ? 1 : 0)
                                             : stage_plate_key(o.background, look, e);
    // The hidden background's sources stay wanted and its picture stays ready.
    if (cover_full) keep_background_warm(*this, o, sources);
    // The text area stays the whole frame here: the lower texts are known already.
    if (slide_in_plate) plan_lower_texts_once();
    const std::string slide_key =
        slide_in_plate ? stage_key + slide_plate_key(*o.slide, look, text_area, bottom_line,
                                                     lower_texts.placed_at(LowerText::Credit))
                       : std::string();
    const bool restored = slide_in_plate && restore_plate(under, slide_key, &band_top);
    if (restored) {
      slide_drawn = true;
      // The plate holds the credit line drawn where it is placed now.
      lower_texts.record_drawn(LowerText::Credit, lower_texts.placed_at(LowerText::Credit));
    } else {
      const bool loading_before = pictures_loading();
      set_pictures_loading(false);
      const bool stage_restored = restore_plate(under, stage_key);
      frame_holds_ = KeptPixels{};
      if (!stage_restored) {
        under.clear_opaque_black();
        draw_background_stage(*this, under, o, StageFactors{e, pa, two_pictures}, t, sources);
        draw_layout_shading(*this, under, look, e);
        // A picture still on its way would leave black in the plate: draw again next time.
        if (!pictures_loading()) store_plate(stage_key, under);
      }
      if (slide_in_plate) {
        draw_slide(*this, under, *o.slide, look, Placement{}, sources);
        slide_drawn = true;
        if (!pictures_loading()) store_plate(slide_key, under, band_top);
      }
      set_pictures_loading(pictures_loading() || loading_before);
    }
  } else {
    // A settled gradient writes every pixel opaque anyway: no need to clear first.
    const bool covered = o.background.is<Background::Gradient>() && !bg_moving && !two_pictures &&
                         !(side && e > 0.0f);
    const auto draw_stage = [&] {
      if (!two_pictures && draw_shaded_picture_stage(*this, under, o, e, bg_moving, t, sources)) {
        return;
      }
      if (covered) {
        under.reset_clip();
      } else {
        under.clear_opaque_black();
      }
      draw_background_stage(*this, under, o, StageFactors{e, pa, two_pictures}, t, sources);
      if (!two_pictures) draw_layout_shading(*this, under, look, e);
    };
    bool stage_copied = false;
    if (stage_share_ == StageShare::Take && under.has_pixels()) {
      // Output 0 drew this very stage in this render: its copy becomes this frame.
      const int32_t fw = frame.width();
      const int32_t fh = frame.height();
      std::vector<uint8_t> own = frame.release_pixels();
      frame = FrameBuffer::adopt(fw, fh, std::move(stage_twin_pixels_));
      stage_twin_pixels_ = std::move(own);
      text_area = stage_twin_text_area_;
    } else if (!two_pictures && bands_for(under) &&
               draw_shaded_picture_stage(*this, under, o, e, bg_moving, t, sources,
                                         stage_share_ == StageShare::Keep ? &stage_twin_pixels_
                                                                          : nullptr)) {
      // Covering pictures drawn a few rows at a time through all of them, the rows split
      // between the band pool's threads; the stage kept for output 1 copied as it is drawn.
      stage_copied = stage_share_ == StageShare::Keep;
    } else if (under.has_pixels() && stage_of_stills(o, bg_moving, two_pictures)) {
      // Each step of the stage (clear, previous background, current background, dim,
      // vignette) would pass over the whole frame; band by band the frame is written once
      // while each band stays in the cache. Every step draws each pixel from its own position
      // alone, so the bands give the same bytes as one pass.
      const int32_t rows = band_rows(under);
      for (int32_t y = 0; y < under.height(); y += rows) {
        under.limit_rows(y, y + rows);
        draw_stage();
        // A picture that arrives after the first band waits for the next render: the bands
        // of one frame all show the same thing.
        hold_new_pictures_ = true;
      }
      hold_new_pictures_ = false;
      under.unlimit_rows();
    } else {
      draw_stage();
    }
    if (stage_share_ == StageShare::Keep && under.has_pixels()) {
      if (!stage_copied) {
        copy_frame(stage_twin_pixels_, under.pixels(),
                   static_cast<uint32_t>(std::max(under.height(), 0)));
      }
      stage_twin_text_area_ = text_area;
      stage_twin_ = stage_twin_for_;
    }
  }

  // 10. The corner picture.
  if (o.pip && o.pip_layout == PipLayout::Corner) draw_corner_picture(*this, under, o, pa, sources);

  // The lower texts around the slide's text, also when the slide comes with its plate.
  plan_lower_texts_once();

  // 11. Slides, fading with clean view.
  if (cf > 0.0f && !slide_drawn) {
    if (slide_running) {
      set_animating();
      const float g = static_cast<float>(ease(p));
      auto [prev, cur] = transition_placements(o.transition, g, W, H, PreviousFades::Yes);
      prev.alpha *= cf;
      cur.alpha *= cf;
      // Two slides of text alone fading across: all of their text is drawn row by row together.
      const bool all_text = o.transition == Transition::Fade && o.prev_slide && o.slide &&
                            slide_is_all_text(*o.prev_slide, look) &&
                            slide_is_all_text(*o.slide, look);
      if (all_text) text().hold_text();
      if (o.prev_slide) draw_slide(*this, under, *o.prev_slide, look, prev, sources);
      if (o.slide) draw_slide(*this, under, *o.slide, look, cur, sources);
      if (all_text) text().draw_held_text(under);
    } else if (o.slide) {
      draw_slide(*this, under, *o.slide, look, Placement::with_alpha(cf), sources);
    }
  }

  // 12. The break scene; a slide band under it no longer lifts the lower third.
  float b = 0.0f;
  if (placed_on(live.brk.place, index)) b = draw_break(*this, frame, live.brk, t, sources);
  if (b > 0.0f) band_top = H;

  // 13-17. On-air graphics: the title card, lower third and captions give way to the break and
  //        to clean view; the ticker only to clean view.
  graphics_alpha = (1.0f - b) * cf;
  clean_alpha = cf;
  if (graphics_alpha > 0.0f) draw_title_card(*this, frame, live.title, index, t);
  if (graphics_alpha > 0.0f) draw_lower_third(*this, frame, live.lower_third, index, t);
  draw_ticker(*this, frame, ticker, index, t);
  if (graphics_alpha > 0.0f) draw_captions(*this, frame, caption, index, t);
  graphics_alpha = 1.0f;

  // 18. The logo and the live badge stay over the break.
  if (cf > 0.0f) {
    draw_logo(*this, frame, live.logo, index == 1 && live.is_live, index, t, sources);
  }

  // 19. Black covers everything, fading in and out over 0.5 s.
  const double black_x = 2.0 * (t - o.black_t0);
  const float bx = static_cast<float>(std::clamp(black_x, 0.0, 1.0));
  const float bu = 1.0f - bx;
  const float black = o.black ? 1.0f - bu * bu * bu : bu * bu * bu;
  if (black_x < kRunning) set_animating();
  if (black > 0.0f) {
    frame.reset_clip();
    fill_rect(frame, Rgb{0, 0, 0}, 0.0f, 0.0f, W, H, black);
  }

  // 20.
  clean_alpha = 1.0f;
  frame.reset_clip();

  // What the texts along the bottom left out, once the room around them has settled.
  if (!room_moving) waiting_[index == 1 ? 1 : 0] = waiting_texts_of(lower_texts, caption_block_lines);
}

}  // namespace vesperine
