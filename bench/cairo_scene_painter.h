// The reference scenes drawn with Cairo as a Cairo program would draw them, for comparing the
// compositor's speed with Cairo's: the same layers, sizes, fonts, picture pixels and timing,
// with what stays the same from render to render cached as the compositor caches it (fitted
// pictures, text layout, a settled background with its shading and a settled slide).
//
// It draws only what the reference scenes use: gradient and picture backgrounds (still, slow
// zoom, fading), the Full, Lower third and Cover layouts, lyrics and scripture slides (settled
// or fading), the lower third (Classic), the ticker, and the text logo with the live badge.
//
// How: pictures are fitted once with CAIRO_FILTER_GOOD; the slow zoom paints the fitted picture
// through cairo_translate/cairo_scale with CAIRO_FILTER_BILINEAR; the dim is a translucent black
// cairo_paint; the vignette a radial gradient, drawn once into an overlay that is painted; a
// background fade paints the new picture over the old with cairo_paint_with_alpha; text is the
// text engine's glyphs through cairo_show_glyphs (outline: cairo_glyph_path and cairo_stroke),
// and a slide fade draws each slide's glyphs in colours at its share of the fade.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cairo_library.h"
#include "model/live_state.h"
#include "scenes/reference_scenes.h"
#include "text/text_renderer.h"

namespace vesperine::bench {

// A block of text laid out by the program's own text engine (the same lines, glyphs and pen
// positions), for Cairo to draw from the same font files at the same size.
struct CairoTextBlock {
  size_t font = 0;
  double size = 0.0;  // the size Cairo is given (its em) for the program's size_px
  double size_px = 0.0;
  std::vector<std::vector<CairoGlyph>> lines;  // glyph positions from the line's start
  std::vector<double> widths;
  double ascent = 0.0;
  double line_height = 0.0;
};

class CairoScenePainter {
 public:
  CairoScenePainter(const CairoLibrary& cairo, const LiveState& live,
                    scenes::PatternSources& sources);
  ~CairoScenePainter();
  CairoScenePainter(const CairoScenePainter&) = delete;
  CairoScenePainter& operator=(const CairoScenePainter&) = delete;

  // Both outputs at time t.
  void render(double t);
  // Output 0 (screen) or 1 (stream), as drawn by the last render.
  cairo_surface_t* output(int index) const { return outputs_[index].surface; }

 private:
  struct Output {
    int index = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    cairo_surface_t* plate = nullptr;  // settled stage, with the settled slide when plate_slide
    bool plate_slide = false;
    double band_top = 0.0;  // top of a lower-third slide band, else the frame height
  };

  // What an output's record asks for at t.
  struct Moment {
    const OutputLive* record = nullptr;
    double p = 0.0;  // the slide transition's progress
    bool slide_running = false;
    double e = 0.0;  // text presence: the strength of the layout's shading
    bool still_stage = false;  // the same picture on every render (kept as a plate)
  };
  Moment moment(int index, double t) const;
  // The background with its shading (and a settled slide, with a plate); true for a plate.
  bool render_stage(int index, double t);
  // The slides and graphics over the stage.
  void render_layers(int index, double t);
  void draw_stage(cairo_t* cr, const OutputLive& o, double e, double t);
  void draw_picture(cairo_t* cr, const std::string& path, bool slow_zoom, double d,
                    double alpha, bool first);
  void draw_shading(cairo_t* cr, const Look& look, double e);
  void paint_vignette(cairo_t* cr, int k);
  void draw_gradient(cairo_t* cr, Rgb c0, Rgb c1);
  void draw_slide(cairo_t* cr, Output& out, const Slide& slide, const Look& look, double alpha);
  void draw_lower_third(cairo_t* cr, const Output& out);
  void draw_ticker(cairo_t* cr, double t);
  void draw_logo(cairo_t* cr, bool badge, double t);

  const CairoTextBlock& fit_text(size_t font, const std::string& text, double max_width,
                                 double max_height, double start, double min_size);
  // Lines at line feeds only; `exact` keeps every space as measured (one line).
  const CairoTextBlock& line_block(size_t font, const std::string& text, double size,
                                   bool exact = false);
  CairoTextBlock cairo_block(const TextBlock& block);
  cairo_surface_t* fitted_picture(const std::string& path);

  const CairoLibrary& c_;
  LiveState live_;
  scenes::PatternSources& sources_;
  double W_ = 0.0;
  double H_ = 0.0;
  double s_ = 1.0;
  double t_ = 0.0;  // the time of the render in progress
  Output outputs_[2];
  std::map<std::string, cairo_surface_t*> pictures_;
  std::map<int, cairo_surface_t*> vignettes_;  // by strength
  std::map<std::string, CairoTextBlock> blocks_;
  std::unique_ptr<TextRenderer> text_;
};

}  // namespace vesperine::bench
