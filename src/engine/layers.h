// The layers that Canvas::render_output draws, one file each: the background stage, layout
// shading and corner picture (draw_background.cpp), slides (draw_slide.cpp), the break scene
// (draw_break.cpp) and the on-air graphics (draw_graphics.cpp). W and H are the frame buffer's
// size, s = H / 720; times are seconds on the process clock.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "engine/canvas.h"

namespace vesperine {

// ---- Transitions ----

// Whether the previous picture fades out under a Fade or Rise: slides do; a background stays
// opaque underneath the one coming in.
enum class PreviousFades : bool { No, Yes };
// The placements of the previous and the current picture at eased progress g of a transition.
std::pair<Placement, Placement> transition_placements(Transition transition, float g, float W,
                                                      float H, PreviousFades previous_fades);

// ---- Backgrounds, pictures and sources ----

// The background over the whole frame at the placement (its clip mode, offsets and opacity);
// `t0` is the start time of the slow zoom. Leaves the clip at the whole frame.
void draw_background(Canvas& canvas, FrameBuffer& frame, const Background& bg,
                     const Placement& placement, bool slow_zoom, double t, double t0,
                     RenderSources& sources);
// The background as a 16:9 picture covering the rectangle (the clip keeps it inside).
void draw_media_in_rect(Canvas& canvas, FrameBuffer& frame, const Background& bg,
                        RenderSources& sources, float x, float y, float w, float h, float alpha);
// The newest frame of a source over the whole frame, or into a rectangle with its framing.
void draw_source_full(Canvas& canvas, FrameBuffer& frame, const std::string& key,
                      const Placement& placement, RenderSources& sources);
void draw_source_in_rect(Canvas& canvas, FrameBuffer& frame, const std::string& key,
                         const CamAdjust& adjust, RenderSources& sources, float x, float y, float w,
                         float h, float alpha);

// What the background stage needs of the output's factors.
struct StageFactors {
  float e = 0.0f;   // shading strength: text presence x clean factor
  float pa = 1.0f;  // picture-in-picture appearance
  bool two_pictures = false;
};

// The background stage: the side panel, two pictures side by side, or the background with its
// transition. The side panel sets the canvas's text area.
void draw_background_stage(Canvas& canvas, FrameBuffer& frame, const OutputLive& out,
                           const StageFactors& factors, double t, RenderSources& sources);
// The background stage with the layout's shading folded into the drawing of its pictures,
// when each background is one picture covering the frame (a still or slow-zoom picture, a
// gradient), settled or `fading` (a running Fade from the previous one): the bytes of clearing,
// draw_background_stage and draw_layout_shading, with every pixel written once per picture.
// False, with nothing drawn, for any other stage (the caller leaves out two pictures side by
// side; a running transition other than Fade is refused here). With `copy_into`, it is made
// frame-sized and the rows drawn are copied into it as they are finished.
bool draw_shaded_picture_stage(Canvas& canvas, FrameBuffer& frame, const OutputLive& out, float e,
                               bool fading, double t, RenderSources& sources,
                               std::vector<uint8_t>* copy_into = nullptr);
// The darkening that the look's layout puts over the picture for legibility.
void draw_layout_shading(Canvas& canvas, FrameBuffer& frame, const Look& look, float e);
// The corner picture; narrows the text area for the Full, Cover and Transparent layouts.
void draw_corner_picture(Canvas& canvas, FrameBuffer& frame, const OutputLive& out, float pa,
                         RenderSources& sources);

// ---- Slides ----

// Whether drawing the slide in the look draws text alone (no box, band, bar or picture).
bool slide_is_all_text(const Slide& slide, const Look& look);

// Where the slide's credit line (a lyrics slide's caption under the full-area text) goes before
// stacking, in the canvas's text area; empty for a slide without one.
TextRect credit_line_of(Canvas& canvas, const Slide& slide, const Look& look, float H);

// The slide's full-area text, a rectangle per line as drawn in the canvas's text area (before a
// transition's offsets), added to `out`; nothing for a media slide or the band layout.
void slide_text_of(Canvas& canvas, const Slide& slide, const Look& look, float H,
                   std::vector<TextRect>& out);

// One slide in the output's look and layout at the placement.
void draw_slide(Canvas& canvas, FrameBuffer& frame, const Slide& slide, const Look& look,
                const Placement& placement, RenderSources& sources);

// ---- Break scene ----

// The break's opacity at t: it fades in and out over 0.8 s. At 1 its first layer covers the
// whole frame opaquely (every byte written), so nothing under it shows.
float break_opacity(const BreakScene& brk, double t);
// The break scene of one output (the caller checks its Where flag); returns its opacity b.
float draw_break(Canvas& canvas, FrameBuffer& frame, const BreakScene& brk, double t,
                 RenderSources& sources);
// One ad over the whole frame at opacity a.
void draw_ad_card(Canvas& canvas, FrameBuffer& frame, const AdItem& ad, RenderSources& sources,
                  float a);
// The countdown text: "Starting now" at or after the end, else whole seconds up as "MM:SS".
std::string countdown_text(double ends_at, double t);
// Which ad shows at el seconds into the break, and whether the one before it is still fading
// out (the first 0.7 s of every period after the first).
struct AdSchedule {
  size_t current = 0;
  std::optional<size_t> previous;
  float fade_in = 1.0f;  // ease of the current ad's fade over the previous one
};
AdSchedule ad_schedule(double el, float ad_seconds, size_t ad_count);

// ---- On-air graphics (each checks its own Where flag for the output index) ----

void draw_title_card(Canvas& canvas, FrameBuffer& frame, const TitleCard& card, int index,
                     double t);
void draw_lower_third(Canvas& canvas, FrameBuffer& frame, const LowerThird& lower, int index,
                      double t);
void draw_ticker(Canvas& canvas, FrameBuffer& frame, const Ticker& ticker, int index, double t);
void draw_captions(Canvas& canvas, FrameBuffer& frame, const Caption& caption, int index, double t);
void draw_logo(Canvas& canvas, FrameBuffer& frame, const LogoBug& logo, bool badge_allowed,
               int index, double t, RenderSources& sources);
// The area the logo and its live badge cover on this output at t with clean factor cf; empty
// when neither is drawn.
TextRect logo_box_of(Canvas& canvas, const LogoBug& logo, bool badge_allowed, int index, double t,
                     float W, float H, float cf, RenderSources& sources);
// The bottom edge of the lower third: 42 x s above the bottom line, and at least 14 x s above
// a lower-third slide band.
float lower_third_bottom(const Canvas& canvas, float H, float s);
// Where the lower third's own rule puts it on this output at t (its animation aside); empty
// when it is not drawn (with graphics at opacity g), in a W x H frame.
TextRect lower_third_natural(Canvas& canvas, const LowerThird& lower, int index, double t,
                             float g, float W, float H);
// The caption box around the newest 1, 2, ... lines of the block, at most `max_lines`, in
// `out` (bottom edge kept).
void caption_boxes_of(const TextBlock& block, float W, float H, float ticker_height,
                      size_t max_lines, std::vector<TextRect>& out);
// The most caption lines on screen at once in a frame W wide: enough for a caption of 200
// characters at the captions' size, and at least 3. A longer one shows its last lines.
size_t caption_lines_kept(Canvas& canvas, const Caption& caption, float W, float s);
// The height the captions keep free above the ticker: their box at its most lines (with the
// room under it that the bottom line counts), whatever the newest caption needs.
float caption_room_height(Canvas& canvas, const Caption& caption, float W, float s);
// The captions' opacity at t before the graphics' own fade (0 when they are not drawn).
float caption_opacity(const Caption& caption, int index, double t);
// The caption lines as laid out for the box: the last two (or only) lines, wrapped; none
// without lines.
std::optional<TextBlock> layout_captions(Canvas& canvas, const Caption& caption, float width,
                                         float s);

}  // namespace vesperine
