/*
 * Paints the two outputs of one live state at a given time, through Cairo functions held in a
 * CairoLibrary. Each output is a stage with layers over it: a still stage is drawn once into a
 * plate and copied from then on, a moving one is redrawn. Slides go on before the graphics,
 * because a slide in the lower-third layout leaves its top edge in band_top and the lower third is
 * placed above it. Where both outputs agree, pixels are copied instead of drawn twice. Fitted
 * pictures, vignettes and text blocks last as long as the painter, font faces and size factors as
 * long as the process.
 */
#include "cairo_scene_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "engine/canvas.h"
#include "engine/text_layout.h"

namespace vesperine::bench {

namespace {

constexpr Rgb kBackdropTop{28, 32, 58};
constexpr Rgb kBackdropBottom{92, 52, 74};
constexpr Rgb kGold{224, 178, 82};
constexpr Rgb kDark{16, 18, 28};
constexpr Rgb kBadgeRed{229, 72, 77};
constexpr Rgb kTickerText{240, 240, 248};
constexpr Rgb kWhiteInk{255, 255, 255};
constexpr Rgb kBlackInk{0, 0, 0};

// The program's four fonts (by the text engine's index), from the same files.
cairo_font_face_t* font_face(const CairoLibrary& c, size_t font) {
  // Shared by every painter in the process and filled on first use. The font index must be 0 to 3,
  // and the order of the files has to match the text engine's numbering, because glyph numbers
  // mean something only within their own font file.
  static cairo_font_face_t* faces[4] = {};
  if (!faces[font]) {
    static const char* const files[4] = {"PlayfairDisplay_400Regular.ttf", "Figtree_400Regular.ttf",
                                         "Figtree_600SemiBold.ttf", "Figtree_700Bold.ttf"};
    const std::string path = std::string(VESPERINE_SOURCE_DIR "/assets/fonts/") + files[font];
    FcPattern* pattern = c.FcPatternCreate();
    c.FcPatternAddString(pattern, "file", reinterpret_cast<const unsigned char*>(path.c_str()));
    c.FcPatternAddInteger(pattern, "index", 0);
    faces[font] = c.cairo_ft_font_face_create_for_pattern(pattern);
    // Fontconfig copied the path and Cairo's face keeps its own hold on what it needs, so the
    // pattern can go at once.
    c.FcPatternDestroy(pattern);
  }
  return faces[font];
}

void set_font(const CairoLibrary& c, cairo_t* cr, size_t font, double size) {
  c.cairo_set_font_face(cr, font_face(c, font));
  c.cairo_set_font_size(cr, size);
}

// The program sizes a font by its ascent to descent, Cairo by its em: Cairo's size for 1 px of
// the program's.
double em_per_size(const CairoLibrary& c, size_t font) {
  // Zero means not measured yet. The factor is taken at an em of 100, large enough that metrics
  // rounded to whole pixels matter little: an ascent and descent adding up to 120 give 100 / 120 =
  // 0.833, so a program size of 36 becomes an em of 30.
  static double factors[4] = {};
  if (factors[font] == 0.0) {
    cairo_surface_t* scratch = c.cairo_image_surface_create(kCairoFormatArgb32, 1, 1);
    cairo_t* cr = c.cairo_create(scratch);
    set_font(c, cr, font, 100.0);
    CairoFontExtents metrics{};
    c.cairo_font_extents(cr, &metrics);
    factors[font] = 100.0 / (metrics.ascent + metrics.descent);
    c.cairo_destroy(cr);
    c.cairo_surface_destroy(scratch);
  }
  return factors[font];
}

void set_colour(const CairoLibrary& c, cairo_t* cr, Rgb colour, double alpha) {
  c.cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, alpha);
}

// Paints with whatever operator the context has at the time. The layer code depends on
// render_layers having set OVER, without which the translucent panels would replace the stage
// instead of tinting it.
void fill_rect(const CairoLibrary& c, cairo_t* cr, Rgb colour, double x, double y, double w,
               double h, double alpha) {
  set_colour(c, cr, colour, alpha);
  c.cairo_rectangle(cr, x, y, w, h);
  c.cairo_fill(cr);
}

void fill_rounded_rect(const CairoLibrary& c, cairo_t* cr, Rgb colour, double x, double y,
                       double w, double h, double r, double alpha) {
  constexpr double kPi = std::numbers::pi;
  // A radius above half of either side would make the corner arcs overlap. At exactly half of both
  // sides, as with the live badge's 8 by 8 dot and radius 4, the shape is a circle.
  r = std::min({r, w * 0.5, h * 0.5});
  // Without a new sub-path Cairo would join any current point to the start of the first arc. The
  // straight sides need no calls of their own, because cairo_arc draws a line from the end of the
  // previous arc.
  c.cairo_new_sub_path(cr);
  c.cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  c.cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  c.cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  c.cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
  c.cairo_close_path(cr);
  set_colour(c, cr, colour, alpha);
  c.cairo_fill(cr);
}

bool placed_on(const Where& where, int index) { return index == 1 ? where.stream : where.screen; }

// How far a graphic shown or hidden at t0 has come in (0..1, eased), as the compositor has it.
double shown(const Showable& show, double t) {
  // The move takes 0.55 s either way. Shown at t0 = 10, the linear share is 0.5 at t = 10.275 and
  // 1 from 10.55 on; hidden at the same moment, it runs from 1 down to 0.
  double r = std::clamp((t - show.t0) / 0.55, 0.0, 1.0);
  if (!show.visible) r = 1.0 - r;
  return ease(r);
}

enum class Align { Left, Center, Right };

struct Ink {
  Rgb colour;
  double alpha = 1.0;
  bool shadow = false;
  bool outline = false;
};

double block_height(const CairoTextBlock& block) {
  if (block.lines.empty()) return 0.0;
  // The first line counts 1.25 times its ascent, to leave room for descenders, and each further
  // line adds one line height: ascent 40, line height 50 and three lines give 50 + 100 = 150.
  return 1.25 * block.ascent + static_cast<double>(block.lines.size() - 1) * block.line_height;
}

double widest(const CairoTextBlock& block) {
  double out = 0.0;
  for (double w : block.widths) out = std::max(out, w);
  return out;
}

// The block with its box's top-left at (x, y), each line aligned within `width`: the shadow
// offset below right, the outline as a stroke of the glyph outlines, then the glyphs.
void draw_block(const CairoLibrary& c, cairo_t* cr, const CairoTextBlock& block, Align align,
                const Ink& ink, double x, double y, double width) {
  // Written as a negated comparison so that a NaN alpha is turned away as well as one too faint to
  // see.
  if (!(ink.alpha > 0.003)) return;
  set_font(c, cr, block.font, block.size);
  const auto each_line = [&](double dx, double dy, auto&& draw) {
    for (size_t i = 0; i < block.lines.size(); ++i) {
      double lx = x;
      if (align == Align::Center) lx += (width - block.widths[i]) * 0.5;
      if (align == Align::Right) lx += width - block.widths[i];
      c.cairo_save(cr);
      // Glyph positions run from the line's start with y at 0, so the origin moves to each line's
      // baseline, one ascent below the top of the box for the first line.
      c.cairo_translate(cr, lx + dx,
                        y + dy + block.ascent + static_cast<double>(i) * block.line_height);
      draw(block.lines[i].data(), static_cast<int>(block.lines[i].size()));
      c.cairo_restore(cr);
    }
  };
  const auto show = [&](const CairoGlyph* glyphs, int n) { c.cairo_show_glyphs(cr, glyphs, n); };
  if (ink.shadow) {
    // The offset follows the program's pixel size, not Cairo's em: 36 px text gives o = 2, so the
    // shadow falls 2 px right and 2.6 px down.
    const double o = std::clamp(block.size_px / 18.0, 1.0, 6.0);
    set_colour(c, cr, kBlackInk, 0.55 * ink.alpha);
    each_line(o, 1.3 * o, show);
  }
  if (ink.outline) {
    const double o = std::clamp(block.size_px / 22.0, 1.0, 4.0);
    // The outlines of all lines gather in one path, since cairo_save and cairo_restore leave the
    // path alone. Stroking them together keeps overlapping translucent outlines from darkening
    // each other. The path is emptied first so that nothing left over is stroked.
    c.cairo_new_path(cr);
    each_line(0.0, 0.0,
              [&](const CairoGlyph* glyphs, int n) { c.cairo_glyph_path(cr, glyphs, n); });
    set_colour(c, cr, kBlackInk, 0.85 * ink.alpha);
    // A stroke is centred on the outline, so half its width falls inside the letters, where the
    // glyphs drawn next cover it. Doubling the width leaves o pixels showing outside.
    c.cairo_set_line_width(cr, 2.0 * o);
    c.cairo_set_line_join(cr, kCairoLineJoinRound);
    c.cairo_stroke(cr);
  }
  set_colour(c, cr, ink.colour, ink.alpha);
  each_line(0.0, 0.0, show);
}

// The block placed with x as its left edge, centre or right edge; returns its widest line.
double draw_block_at(const CairoLibrary& c, cairo_t* cr, const CairoTextBlock& block, Align align,
                     const Ink& ink, double x, double y) {
  const double w = widest(block);
  // The block becomes a box exactly as wide as its widest line, and shorter lines align within
  // that. A 200 px block centred on x = 640 starts at 540.
  const double x0 = align == Align::Left ? x : align == Align::Center ? x - w * 0.5 : x - w;
  draw_block(c, cr, block, align, ink, x0, y, w);
  return w;
}

}  // namespace

// live_ is a copy, so changes to the caller's state after construction have no effect here, and
// the plates can rely on that. The library table and the picture sources are held by reference and
// must outlive the painter.
CairoScenePainter::CairoScenePainter(const CairoLibrary& cairo, const LiveState& live,
                                     scenes::PatternSources& sources)
    : c_(cairo), live_(live), sources_(sources), text_(std::make_unique<TextRenderer>()) {
  W_ = live.canvas[0];
  H_ = live.canvas[1];
  // Layout sizes are given in pixels of a 720-line frame and multiplied by s_: at 1080 lines s_ is
  // 1.5, and a 44 px ticker band becomes 66 px.
  s_ = H_ / 720.0;
  for (int index = 0; index < 2; ++index) {
    Output& out = outputs_[index];
    out.index = index;
    out.surface = c_.cairo_image_surface_create(kCairoFormatArgb32, static_cast<int>(W_),
                                                static_cast<int>(H_));
    out.cr = c_.cairo_create(out.surface);
    out.band_top = H_;
  }
}

CairoScenePainter::~CairoScenePainter() {
  for (Output& out : outputs_) {
    c_.cairo_destroy(out.cr);
    c_.cairo_surface_destroy(out.surface);
    if (out.plate) c_.cairo_surface_destroy(out.plate);
  }
  for (auto& [path, surface] : pictures_) c_.cairo_surface_destroy(surface);
  for (auto& [k, overlay] : vignettes_) c_.cairo_surface_destroy(overlay);
}

void CairoScenePainter::render(double t) {
  t_ = t;
  const auto copy_screen_to_stream = [this] {
    cairo_t* cr = outputs_[1].cr;
    c_.cairo_set_operator(cr, kCairoOperatorSource);
    c_.cairo_set_source_surface(cr, outputs_[0].surface, 0.0, 0.0);
    c_.cairo_paint(cr);
  };
  // The screen's stage comes first in all three cases, because both kinds of copy take their
  // pixels from it.
  const bool screen_still = render_stage(0, t);
  if (same_picture_on_both(live_, t)) {
    // The compositor copies the screen's picture then; so does a Cairo program.
    render_layers(0, t);
    copy_screen_to_stream();
  } else if (!screen_still && same_stage_on_both(live_, t)) {
    // The same moving stage under different layers: drawn once and copied, as the compositor
    // does.
    copy_screen_to_stream();
    render_layers(0, t);
    render_layers(1, t);
  } else {
    render_layers(0, t);
    render_stage(1, t);
    render_layers(1, t);
  }
  // Flushing finishes pending drawing, so that code reading the surfaces' memory afterwards sees
  // the whole picture.
  for (Output& out : outputs_) c_.cairo_surface_flush(out.surface);
}

// Derives the state from t alone and keeps nothing, so render_stage and render_layers get the same
// answer within one render. With mirroring on, both outputs read the first record.
CairoScenePainter::Moment CairoScenePainter::moment(int index, double t) const {
  const OutputLive& o = live_.mirror ? live_.outputs[0] : live_.outputs[index == 1 ? 1 : 0];
  const auto presence = [](const std::optional<Slide>& slide) {
    // A media slide counts as no text, so it does not bring in the shading meant to help text
    // stand out.
    return slide && slide->kind != SlideKind::Media ? 1.0 : 0.0;
  };
  Moment m{&o};
  // Slide and background changes both take 0.6 s, so p is 0.5 after 0.3 s. It is not capped and
  // goes on growing once the change is over.
  m.p = (t - o.slide_t0) / 0.6;
  m.slide_running = m.p < kRunning && o.transition != Transition::Cut;
  m.e = presence(o.slide);
  // Blends from the old slide's presence to the new one's. Between two text slides it stays at 1
  // throughout, so the dim does not flicker; from no slide to lyrics it follows ease(p).
  if (m.slide_running) m.e = presence(o.prev_slide) + (m.e - presence(o.prev_slide)) * ease(m.p);
  const bool bg_moving =
      (t - o.bg_t0) / 0.6 < kRunning && o.prev_background && o.transition != Transition::Cut;
  // With no background change running, three stages stand still: a gradient, a picture without
  // slow zoom, and a Cover layout at full text presence, whose backdrop hides whatever moves
  // behind it.
  m.still_stage = !bg_moving && (o.background.is<Background::Gradient>() ||
                                 (o.background.is<Background::Image>() && !o.look.slow_zoom) ||
                                 (o.look.layout == SlideLayout::Cover && m.e == 1.0));
  return m;
}

bool CairoScenePainter::render_stage(int index, double t) {
  Output& out = outputs_[index];
  const Moment m = moment(index, t);
  const OutputLive& o = *m.record;
  cairo_t* cr = out.cr;
  if (!m.still_stage) {
    draw_stage(cr, o, m.e, t);
    return false;
  }
  if (!out.plate) {
    out.plate = c_.cairo_image_surface_create(kCairoFormatArgb32, static_cast<int>(W_),
                                              static_cast<int>(H_));
    cairo_t* plate = c_.cairo_create(out.plate);
    draw_stage(plate, o, m.e, t);
    // draw_slide can only lower band_top, so it is reset first. The value found here stays in
    // force for as long as the slide is part of the plate, since render_layers then neither resets
    // nor redraws it.
    out.band_top = H_;
    // A slide still fading must not be frozen into the plate. In that case the plate holds only
    // the stage, and render_layers draws the slides on each render.
    out.plate_slide = !m.slide_running && o.slide.has_value();
    if (out.plate_slide) draw_slide(plate, out, *o.slide, o.look, 1.0);
    c_.cairo_destroy(plate);
  }
  // SOURCE overwrites the previous frame completely, so no clearing is needed.
  c_.cairo_set_operator(cr, kCairoOperatorSource);
  c_.cairo_set_source_surface(cr, out.plate, 0.0, 0.0);
  c_.cairo_paint(cr);
  return true;
}

void CairoScenePainter::render_layers(int index, double t) {
  Output& out = outputs_[index];
  const Moment m = moment(index, t);
  const OutputLive& o = *m.record;
  cairo_t* cr = out.cr;
  // Copying a plate or a stage leaves the operator at SOURCE, which would wipe out what lies
  // beneath each layer.
  c_.cairo_set_operator(cr, kCairoOperatorOver);
  if (!out.plate_slide) {
    out.band_top = H_;
    if (m.slide_running) {
      // Each slide's layers drawn at its share of the fade.
      const double g = ease(m.p);
      if (o.prev_slide) draw_slide(cr, out, *o.prev_slide, o.look, 1.0 - g);
      if (o.slide) draw_slide(cr, out, *o.slide, o.look, g);
    } else if (o.slide) {
      draw_slide(cr, out, *o.slide, o.look, 1.0);
    }
  }
  // Comes after the slides, because it reads the band_top they have just set.
  if (placed_on(live_.lower_third.place, index)) draw_lower_third(cr, out);
  if (placed_on(live_.ticker.place, index)) draw_ticker(cr, t);
  if (placed_on(live_.logo.place, index)) {
    // Only the stream carries the badge, and only while live with the badge switched on.
    draw_logo(cr, index == 1 && live_.is_live && live_.logo.live_badge, t);
  }
}

void CairoScenePainter::draw_stage(cairo_t* cr, const OutputLive& o, double e, double t) {
  const Look& look = o.look;
  if (look.layout == SlideLayout::Cover && e == 1.0) {
    // The opaque backdrop with its vignette hides the background.
    draw_gradient(cr, kBackdropTop, kBackdropBottom);
    if (look.vignette) paint_vignette(cr, static_cast<int>(0.65 * 256.0));
    return;
  }
  if (const auto* gradient = o.background.get_if<Background::Gradient>()) {
    draw_gradient(cr, gradient->c0, gradient->c1);
  } else if (const auto* image = o.background.get_if<Background::Image>()) {
    const double p = (t - o.bg_t0) / 0.6;
    const auto* previous = o.prev_background ? o.prev_background->get_if<Background::Image>()
                                             : nullptr;
    if (previous && p < kRunning && o.transition == Transition::Fade) {
      // The old picture's zoom clock is taken to have started 30 s before the change, so it enters
      // the fade already enlarged: d = 30 gives a zoom of 1.03. It is painted opaque, and the new
      // one, starting from zoom 1, goes over it with rising alpha.
      draw_picture(cr, previous->path, look.slow_zoom, t - (o.bg_t0 - 30.0), 1.0, true);
      draw_picture(cr, image->path, look.slow_zoom, t - o.bg_t0, ease(p), false);
    } else {
      draw_picture(cr, image->path, look.slow_zoom, t - o.bg_t0, 1.0, true);
    }
  }
  // Cover with e below 1 reaches this point too and gets no shading, as draw_shading handles only
  // the Full and LowerThird layouts.
  draw_shading(cr, look, e);
}

void CairoScenePainter::draw_picture(cairo_t* cr, const std::string& path, bool slow_zoom,
                                     double d, double alpha, bool first) {
  cairo_surface_t* picture = fitted_picture(path);
  c_.cairo_save(cr);
  if (slow_zoom) {
    // 0 to 6 % larger than the frame and back over 24 s, drifting sideways.
    const double zoom = 1.0 + 0.06 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * d / 24.0));
    const double sw = zoom * W_;
    const double sh = zoom * H_;
    const double drift = std::sin(d / 31.0);
    // The drift stays within the surplus, so no edge of the frame is bared. For W_ = 1280 at full
    // zoom sw is 1356.8: centring shifts the picture by 38.4 px and the drift by at most 23.04 px.
    c_.cairo_translate(cr, -(sw - W_) * 0.5 + drift * (sw - W_) * 0.3, -(sh - H_) * 0.5);
    c_.cairo_scale(cr, zoom, zoom);
  }
  // The source must be set after the transform, because Cairo ties a pattern to the matrix in
  // force at that moment.
  c_.cairo_set_source_surface(cr, picture, 0.0, 0.0);
  // Bilinear: the zoom enlarges by at most 6 %, where bilinear is what a finer filter would
  // come to anyway, and it is what the compositor's scaler does.
  c_.cairo_pattern_set_filter(c_.cairo_get_source(cr), kCairoFilterBilinear);
  if (first && alpha >= 1.0) {
    c_.cairo_set_operator(cr, kCairoOperatorSource);
    c_.cairo_paint(cr);
  } else {
    c_.cairo_set_operator(cr, kCairoOperatorOver);
    c_.cairo_paint_with_alpha(cr, alpha);
  }
  c_.cairo_restore(cr);
}

void CairoScenePainter::draw_shading(cairo_t* cr, const Look& look, double e) {
  c_.cairo_set_operator(cr, kCairoOperatorOver);
  if (look.layout == SlideLayout::Full) {
    // The dim grows with text presence: e = 0.5 and dim = 0.4 give black at 0.2. The vignette
    // below does not depend on e.
    if (e > 0.0 && look.dim > 0.0f) {
      c_.cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, e * look.dim);
      c_.cairo_paint(cr);
    }
    if (look.vignette) paint_vignette(cr, 166);
  } else if (look.layout == SlideLayout::LowerThird && look.vignette) {
    paint_vignette(cr, 102);
  }
}

// Black, transparent inside an ellipse and darkening quadratically towards the corners, at
// strength k / 256: a radial gradient stretched to the frame by the pattern's matrix. It is
// drawn once into an overlay that every render paints: the compositor keeps its vignette as a
// ready mask too, and painting the gradient itself costs Cairo about 10 ms a 720p frame.
void CairoScenePainter::paint_vignette(cairo_t* cr, int k) {
  // A reference into the map, so assigning it below fills the cache. A strength seen for the first
  // time starts as a null pointer.
  cairo_surface_t*& overlay = vignettes_[k];
  if (!overlay) {
    cairo_pattern_t* pattern = c_.cairo_pattern_create_radial(0.0, 0.0, 0.55, 0.0, 0.0, 1.45);
    for (int i = 0; i <= 8; ++i) {
      const double f = i / 8.0;
      // Cairo blends linearly between stops, so nine of them trace the quadratic curve closely.
      c_.cairo_pattern_add_color_stop_rgba(pattern, f, 0.0, 0.0, 0.0, k / 256.0 * f * f);
    }
    c_.cairo_pattern_set_extend(pattern, kCairoExtendPad);
    const double sx = std::sqrt(0.8);
    // Maps frame pixels to pattern units with the centre at 0: x runs to ±0.894 and y to ±1. A
    // corner lies at radius 1.342, so f = (1.342 - 0.55) / 0.9 = 0.88, and with k = 166 the black
    // there is about 0.5.
    const CairoMatrix to_pattern{2.0 * sx / W_, 0.0, 0.0, 2.0 / H_, -sx, -1.0};
    c_.cairo_pattern_set_matrix(pattern, &to_pattern);
    overlay = c_.cairo_image_surface_create(kCairoFormatArgb32, static_cast<int>(W_),
                                            static_cast<int>(H_));
    cairo_t* draw = c_.cairo_create(overlay);
    c_.cairo_set_source(draw, pattern);
    c_.cairo_paint(draw);
    c_.cairo_destroy(draw);
    c_.cairo_pattern_destroy(pattern);
  }
  c_.cairo_set_operator(cr, kCairoOperatorOver);
  c_.cairo_set_source_surface(cr, overlay, 0.0, 0.0);
  c_.cairo_paint(cr);
}

// From c0 at the top left to c1, 55 % across and 45 % down.
void CairoScenePainter::draw_gradient(cairo_t* cr, Rgb c0, Rgb c1) {
  const double vx = 0.55 / W_;
  const double vy = 0.45 / H_;
  const double n = vx * vx + vy * vy;
  // Dividing by the squared length gives an end point at which a pixel's share is exactly x * vx +
  // y * vy. At 1280 by 720 the end lies near (747, 1086), the top right corner gets 0.55 and the
  // bottom right 1.
  cairo_pattern_t* pattern = c_.cairo_pattern_create_linear(0.0, 0.0, vx / n, vy / n);
  c_.cairo_pattern_add_color_stop_rgba(pattern, 0.0, c0.r / 255.0, c0.g / 255.0, c0.b / 255.0, 1.0);
  c_.cairo_pattern_add_color_stop_rgba(pattern, 1.0, c1.r / 255.0, c1.g / 255.0, c1.b / 255.0, 1.0);
  c_.cairo_pattern_set_extend(pattern, kCairoExtendPad);
  c_.cairo_set_operator(cr, kCairoOperatorSource);
  c_.cairo_set_source(cr, pattern);
  c_.cairo_paint(cr);
  c_.cairo_pattern_destroy(pattern);
}

void CairoScenePainter::draw_slide(cairo_t* cr, Output& out, const Slide& slide, const Look& look,
                                   double alpha) {
  if (!(alpha > 0.0)) return;
  c_.cairo_set_operator(cr, kCairoOperatorOver);
  const double s = s_;
  const size_t font = look_font(look.font);
  if (look.layout == SlideLayout::LowerThird) {
    // This layout has a band for lyrics only; other kinds draw nothing and leave band_top as it
    // was.
    if (slide.kind != SlideKind::Lyrics) return;
    const double scale = std::clamp(static_cast<double>(look.size), 0.5, 1.5);
    const double x0 = 0.06 * W_;
    const double bw = 0.88 * W_;
    const double p = 26.0 * s;
    const double ticker =
        placed_on(live_.ticker.place, out.index) ? 44.0 * s * shown(live_.ticker.show, t_) : 0.0;
    // The band rides up and down with the ticker. At 720 lines without a ticker bottom is 694, so
    // a 45 px text block makes a 97 px band with its top at 597. The text's limits do not depend
    // on the ticker, so its cached layout still serves while the ticker moves.
    const double bottom = H_ - 26.0 * s - ticker;
    const double max_width = bw - 2.0 * p;
    const CairoTextBlock& block =
        fit_text(font, slide.text, max_width, 0.2 * H_, 36.0 * s * scale, 18.0 * s);
    const double bh = block_height(block) + 2.0 * p;
    const double yt = bottom - bh;
    // A barely visible band should not push the lower third upwards. When two slides fade and both
    // are above 0.3, the higher band wins.
    if (alpha > 0.3) out.band_top = std::min(out.band_top, yt);
    fill_rounded_rect(c_, cr, kDark, x0, yt, bw, bh, 10.0 * s, 0.84 * alpha);
    fill_rect(c_, cr, kGold, x0, yt + 10.0 * s, 5.0 * s, bh - 20.0 * s, alpha);
    draw_block(c_, cr, block, Align::Center, Ink{look.color, alpha, false, look.outline}, x0 + p,
               yt + p, max_width);
    return;
  }
  const double scale = std::clamp(static_cast<double>(look.size), 0.5, 1.8);
  const double margin = 0.08 * W_;
  const double iw = W_ - 2.0 * margin;
  const Ink ink{look.color, alpha, look.shadow, look.outline};
  if (slide.kind == SlideKind::Lyrics) {
    const CairoTextBlock& block =
        fit_text(font, slide.text, iw, 0.72 * H_, 66.0 * s * scale, 24.0 * s);
    draw_block(c_, cr, block, Align::Center, ink, margin, (H_ - block_height(block)) * 0.5, iw);
    if (!slide.caption.empty()) {
      draw_block_at(c_, cr, line_block(kFontFigtree, slide.caption, 18.0 * s), Align::Center,
                    Ink{look.color, 0.55 * alpha}, W_ * 0.5, H_ - 44.0 * s);
    }
  } else if (slide.kind == SlideKind::Scripture) {
    const double r = 30.0 * s * std::min(scale, 1.3);
    const CairoTextBlock& block =
        fit_text(font, slide.text, iw, 0.74 * H_ - r - 22.0 * s, 64.0 * s * scale, 22.0 * s);
    const double h = block_height(block);
    // Centres text, gap and caption as one group, then raises it by 2 % of the height. At 720
    // lines with r = 30 and h = 300, y is (720 - 358) / 2 - 14.4 = 166.6 and the caption starts at
    // 488.6.
    const double y = (H_ - (h + 22.0 * s + 1.2 * r)) * 0.5 - 0.02 * H_;
    draw_block(c_, cr, block, Align::Center, ink, margin, y, iw);
    const double yc = y + h + 22.0 * s;
    fill_rect(c_, cr, kGold, W_ * 0.5 - 24.0 * s, yc - 8.0 * s, 48.0 * s, 2.0 * std::max(s, 1.0),
              0.9 * alpha);
    draw_block_at(c_, cr, line_block(kFontFigtreeSemiBold, slide.caption, r), Align::Center,
                  Ink{kGold, alpha, ink.shadow, ink.outline}, W_ * 0.5, yc);
  }
}

void CairoScenePainter::draw_lower_third(cairo_t* cr, const Output& out) {
  const LowerThird& lower = live_.lower_third;
  const double e = shown(lower.show, t_);
  if (!(e > 0.0)) return;
  const double s = s_;
  const double ticker = 44.0 * s * shown(live_.ticker.show, t_);
  // The box's bottom edge is the higher of two limits. At 720 lines with no ticker the first is
  // 652; a slide band with its top at 597 lowers b to 583, while band_top at the frame height
  // gives 706 and changes nothing.
  const double b = std::min(H_ - 68.0 * s - ticker, out.band_top - 14.0 * s);
  // Both references stay valid together, because inserting into a std::map does not move its other
  // entries.
  const CairoTextBlock& name = line_block(kFontFigtreeBold, lower.name, 34.0 * s);
  const CairoTextBlock& title = line_block(kFontFigtree, lower.title, 22.0 * s);
  const double bw =
      std::max(44.0 * s + std::max(widest(name), widest(title)) + 10.0 * s, 0.24 * W_);
  const double box_h = 92.0 * s;
  // Slides in from the left.
  const double x = 0.06 * W_ - (0.06 * W_ + bw + 40.0) * (1.0 - e);
  const double y = b - box_h;
  fill_rect(c_, cr, lower.accent, x, y, 10.0 * s, box_h, 1.0);
  fill_rect(c_, cr, kDark, x + 10.0 * s, y, bw, box_h, 0.9);
  draw_block_at(c_, cr, name, Align::Left, Ink{kWhiteInk}, x + 32.0 * s, y + 12.0 * s);
  draw_block_at(c_, cr, title, Align::Left, Ink{lower.accent}, x + 32.0 * s, y + 56.0 * s);
}

void CairoScenePainter::draw_ticker(cairo_t* cr, double t) {
  const Ticker& ticker = live_.ticker;
  const double n = shown(ticker.show, t);
  if (!(n > 0.0)) return;
  const double s = s_;
  const double band = 44.0 * s;
  const double y = H_ - n * band;
  fill_rect(c_, cr, kDark, 0.0, y, W_, band, 0.92);
  const CairoTextBlock& label = line_block(kFontFigtreeBold, "UPDATES", 17.0 * s);
  const double lb = widest(label) + 36.0 * s;
  const CairoTextBlock& line =
      line_block(kFontFigtreeSemiBold, ticker.text + "        ", 21.0 * s, true);
  // The repeat step must stay above zero, both for fmod and for the loop below to end.
  const double uw = std::max(widest(line), 1.0);
  c_.cairo_save(cr);
  c_.cairo_rectangle(cr, lb, y, W_ - lb, band);
  c_.cairo_clip(cr);
  // At 100 px a second with s = 1 and uw = 800, ten seconds give 1000 mod 800 = 200: the first
  // copy starts 200 px left of its resting place and the next follows 800 px on, so the
  // wrap-around does not show.
  const double offset = std::fmod((t - ticker.show.t0) * std::max(ticker.speed, 10.0f) * s, uw);
  for (double x = 20.0 * s + lb - offset; x < W_; x += uw) {
    draw_block(c_, cr, line, Align::Left, Ink{kTickerText}, x, y + 10.0 * s, uw);
  }
  // Ends the clip that kept the moving text out of the label's area; the label drawn next lies
  // wholly outside it.
  c_.cairo_restore(cr);
  fill_rect(c_, cr, ticker.color, 0.0, y, lb, band, 1.0);
  draw_block_at(c_, cr, label, Align::Center, Ink{kDark}, lb * 0.5, y + 12.0 * s);
}

void CairoScenePainter::draw_logo(cairo_t* cr, bool badge, double t) {
  const LogoBug& logo = live_.logo;
  const double n = shown(logo.show, t);
  if (!(n > 0.0)) return;
  const double s = s_;
  double right = W_ - 0.035 * W_;
  const double y = 0.05 * H_;
  if (!logo.text.empty()) {
    // Moves the right edge to the left of the text, so the badge lands beside it. With no text the
    // badge takes the logo's place at the margin.
    right -= draw_block_at(c_, cr, line_block(kFontPlayfair, logo.text, 24.0 * s), Align::Right,
                           Ink{kWhiteInk, 0.92 * n, true}, right, y);
  }
  if (!badge) return;
  const CairoTextBlock& live = line_block(kFontFigtreeBold, "LIVE", 15.0 * s);
  const double bw = 36.0 * s + widest(live);
  const double bx = right - bw - 14.0 * s;
  fill_rounded_rect(c_, cr, kBadgeRed, bx, y + 2.0 * s, bw, 28.0 * s, 6.0 * s, n);
  // Swings between 0.6 and 1 about once a second, as the absolute sine of 3t repeats every π / 3
  // s.
  const double pulse = std::abs(std::sin(3.0 * t)) * 0.4 + 0.6;
  fill_rounded_rect(c_, cr, kWhiteInk, bx + 10.0 * s, y + 12.0 * s, 8.0 * s, 8.0 * s, 4.0 * s,
                    pulse * n);
  draw_block_at(c_, cr, live, Align::Left, Ink{kWhiteInk, n}, bx + 24.0 * s, y + 6.0 * s);
}

const CairoTextBlock& CairoScenePainter::fit_text(size_t font, const std::string& text,
                                                  double max_width, double max_height,
                                                  double start, double min_size) {
  // The text comes last, so a separator inside it cannot make two different requests look alike,
  // and the prefix keeps these entries apart from line_block's.
  const std::string key = "fit|" + std::to_string(font) + "|" + std::to_string(max_width) + "|" +
                          std::to_string(max_height) + "|" + std::to_string(start) + "|" + text;
  if (const auto found = blocks_.find(key); found != blocks_.end()) return found->second;
  return blocks_[key] = cairo_block(text_->fit_text(
             font, text, static_cast<float>(max_width), static_cast<float>(max_height),
             static_cast<float>(start), static_cast<float>(min_size)));
}

const CairoTextBlock& CairoScenePainter::line_block(size_t font, const std::string& text,
                                                    double size, bool exact) {
  const std::string key = "lines|" + std::to_string(exact) + std::to_string(font) + "|" +
                          std::to_string(size) + "|" + text;
  if (const auto found = blocks_.find(key); found != blocks_.end()) return found->second;
  const size_t f = font;
  const auto px = static_cast<float>(size);
  TextBlock block;
  if (exact) {
    block.lines = {text_->layout_line(f, text, px)};
    block.font = f;
    block.size = px;
    block.ascent = text_->ascent(f, px);
    block.line_height = text_->line_height(f, px);
  } else {
    // With no limit on width, only the line feeds in the text break it.
    block = text_->wrap_text(f, text, px, std::numeric_limits<float>::max());
  }
  return blocks_[key] = cairo_block(block);
}

CairoTextBlock CairoScenePainter::cairo_block(const TextBlock& block) {
  // Takes both sizes along: the em that Cairo draws with, and the program's pixel size, from which
  // draw_block derives its shadow and outline.
  CairoTextBlock out{block.font, block.size * em_per_size(c_, block.font), block.size, {}, {},
                     block.ascent, block.line_height};
  for (const TextLine& line : block.lines) {
    std::vector<CairoGlyph> glyphs;
    for (const PlacedGlyph& placed : line.glyphs) glyphs.push_back({placed.glyph, placed.x, 0.0});
    out.lines.push_back(std::move(glyphs));
    out.widths.push_back(line.width);
  }
  return out;
}

// The picture scaled to cover the frame and cut to its size, once (the compositor fits its
// pictures once too, off the tick). Cairo's GOOD filter: this shrinks by up to half, where
// bilinear would skip source pixels.
cairo_surface_t* CairoScenePainter::fitted_picture(const std::string& path) {
  cairo_surface_t*& fitted = pictures_[path];
  if (fitted) return fitted;
  const PicturePtr picture = sources_.get_picture(path).picture;
  // A picture that could not be had becomes a single transparent pixel, and the fitted result is
  // cached like any other, so it is not asked for again.
  const int iw = picture ? static_cast<int>(picture->width) : 1;
  const int ih = picture ? static_cast<int>(picture->height) : 1;
  cairo_surface_t* source = c_.cairo_image_surface_create(kCairoFormatArgb32, iw, ih);
  if (picture) {
    // Opaque RGBA bytes to Cairo's native-endian ARGB words.
    unsigned char* data = c_.cairo_image_surface_get_data(source);
    const int stride = c_.cairo_image_surface_get_stride(source);
    for (int y = 0; y < ih; ++y) {
      const uint8_t* from = picture->pixels.data() + static_cast<size_t>(y) * iw * 4;
      auto* to = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < iw; ++x) {
        const uint8_t* px = from + static_cast<size_t>(x) * 4;
        // Alpha is forced to opaque and the source's fourth byte is ignored, so the colours need
        // no premultiplying: bytes 224, 178, 82 become 0xFFE0B252.
        to[x] = 0xFF000000u | (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
      }
    }
    // Cairo has to be told that its pixels were written directly, or it may draw from an older
    // state of the surface.
    c_.cairo_surface_mark_dirty(source);
  }
  fitted = c_.cairo_image_surface_create(kCairoFormatArgb32, static_cast<int>(W_),
                                         static_cast<int>(H_));
  cairo_t* cr = c_.cairo_create(fitted);
  // The larger ratio covers the frame and the surplus is cut equally on both sides: 1600 by 1200
  // into 1280 by 720 scales by 0.8 to 1280 by 960 and starts at y = -120.
  const double scale = std::max(W_ / iw, H_ / ih);
  c_.cairo_translate(cr, (W_ - iw * scale) * 0.5, (H_ - ih * scale) * 0.5);
  c_.cairo_scale(cr, scale, scale);
  c_.cairo_set_source_surface(cr, source, 0.0, 0.0);
  c_.cairo_pattern_set_filter(c_.cairo_get_source(cr), kCairoFilterGood);
  c_.cairo_set_operator(cr, kCairoOperatorSource);
  c_.cairo_paint(cr);
  c_.cairo_destroy(cr);
  c_.cairo_surface_destroy(source);
  return fitted;
}

}  // namespace vesperine::bench
