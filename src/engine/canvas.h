// The renderer's context on the compositor thread, and the composition of one output: the fixed
// order of layers (background stage, layout shading, corner picture, slides, break scene, title
// card, lower third, ticker, captions, logo with its live badge, black), the fades that bind
// them, and what a render reports back to the loop (the sources it drew, whether it moves).
//
// All geometry is designed for a 720-pixel-high frame: s = H / 720. Every animation follows
// from the start times in the live state and the render time t; nothing moving is remembered
// between renders.
//
// Threads: a Canvas belongs to the compositor thread. The caches it keeps (gradients, fitted
// pictures, glyphs) each have a stated bound, and the slow work behind them (building a
// gradient, fitting a picture) happens once per key, off the tick where it would stall it
// (render_prep.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/band_pool.h"
#include "canvas/frame_buffer.h"
#include "engine/lower_texts.h"
#include "engine/output_renderer.h"
#include "engine/render_prep.h"
#include "engine/size_rehearsal.h"
#include "model/live_state.h"
#include "text/text_renderer.h"

namespace vesperine {

// How one layer is placed during a transition.
struct Placement {
  int32_t clip_mode = 0;  // 1: draw only in the columns clip_x0..clip_x1 (a wipe)
  float clip_x0 = 0.0f;
  float clip_x1 = 0.0f;
  float dx = 0.0f;  // offset added to every position (push and rise)
  float dy = 0.0f;
  float alpha = 1.0f;

  static Placement with_alpha(float alpha) {
    Placement p;
    p.alpha = alpha;
    return p;
  }
};

// A decoded picture resized for the frame (cover, fit, or the logo box).
struct FittedPicture {
  std::vector<uint8_t> pixels;  // RGBA, width x height x 4
  int32_t width = 0;
  int32_t height = 0;
  bool has_alpha = false;  // some pixel's alpha is below 250
};
using FittedPicturePtr = std::shared_ptr<const FittedPicture>;

struct PictureSlot {
  FittedPicturePtr picture;  // null when the file could not be read
  uint64_t last_use = 0;
};

// A two-colour gradient picture of the frame size.
struct GradientPicture {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};
using GradientPtr = std::shared_ptr<const GradientPicture>;

// ease(x) = 1 - (1 - c)^3 with c = x clamped to 0..1 (NaN gives 0).
float ease(float x);
double ease(double x);

// Below this a transition or fade counts as still running (1 - 2^-25).
inline constexpr double kRunning = 0.99999997;

// The flag byte of a drawn source key: 1 for a video key whose sound digit is "1".
uint8_t source_flags(std::string_view key);

class Canvas final : public OutputRenderer {
 public:
  // Bounds of the canvas's own caches. The gradients of every colour pair in use (backgrounds,
  // text ads) are kept up to this many; the oldest goes first.
  static constexpr size_t kMaxGradients = 8;
  // Fitted pictures: at 24 entries the 12 least recently used are dropped.
  static constexpr size_t kMaxPictures = 24;
  static constexpr size_t kPictureEvictCount = 12;

  Canvas();
  ~Canvas() override;

  // ---- OutputRenderer ----
  void begin_render() override;
  // When both outputs show the same picture (same_picture_on_both), output 1 of the same
  // render is not drawn again: it answers false and output 0's frame serves both.
  // A numbered buffer that last held a plate with text over it gets back only the rows the
  // text covered before the text of this render is drawn.
  bool render_output(FrameBytes& pixels, uint64_t pixels_id, uint32_t width, uint32_t height,
                     const LiveState& live, int index, double t, RenderSources& sources) override;
  PlateRows plate_rows() const override { return plate_rows_; }
  WaitingTexts waiting_texts(int index) const override { return waiting_[index == 1 ? 1 : 0]; }
  const WantedSources& used_sources() const override { return used_sources_; }
  bool animating() const override { return animating_; }
  // Ready once a canvas of its own has drawn `live` at the size on a render-prep thread (its
  // text, glyphs, plates, gradients, vignette and fitted pictures are then taken over).
  bool ready_for_size(uint32_t width, uint32_t height, const LiveState& live, double t,
                      RenderSources& sources) override;

  // Draws the whole of output `index` into the frame buffer.
  void render_output(FrameBuffer& frame, const LiveState& live, int index, double t,
                     RenderSources& sources);

  // ---- Shared with the layer drawing (draw_*.cpp) ----
  TextRenderer& text() { return *text_; }
  // Records a drawn source key in the used sources and marks the picture as moving.
  void note_source(const std::string& key);
  void set_animating() { animating_ = true; }
  // The vignette mask, one byte a pixel of the frame (0 none, 255 full).
  const std::vector<uint8_t>& vignette() const { return vignette_; }
  // Darkens every pixel by the vignette at strength k (0..256): c = c * (256 - (m*k >> 8)) >> 8.
  void apply_vignette(FrameBuffer& frame, uint32_t k) const;
  // blit_image of the gradient at (0, 0) at opacity `alpha`, then apply_vignette at strength
  // k: one pass over the frame when both cover all of it.
  void blit_with_vignette(FrameBuffer& frame, const GradientPicture& gradient, float alpha,
                          uint32_t k) const;
  // The gradient picture of the colour pair at the frame size (made once, then shared).
  GradientPtr gradient_image(Rgb c0, Rgb c1);
  // The picture at `path` resized for `mode`; null while it is loading (then the picture is
  // marked as moving, so the loop keeps rendering until it arrives) or when it is unreadable.
  FittedPicturePtr load_picture_cached(RenderSources& sources, const std::string& path,
                                       PictureMode mode);
  const std::map<std::string, CamAdjust>& cam_adjust() const { return cam_adjust_; }
  // The band pool for the full-frame passes of a picture over this frame: null for a frame
  // under BandPool::kMinHeight rows or without pixels, or when this canvas draws alone. Made
  // at the first frame that uses it.
  BandPool* bands_for(const FrameBuffer& frame);
  // For a canvas drawing off the compositor thread (a size drawn ahead): no threads of its own.
  void draw_alone() { bands_allowed_ = false; }

  // fit_text and wrap_text of the text engine, remembered (copies are returned): the same
  // slide text is fitted again on every render while anything moves. At most kMaxLayouts
  // results are kept (all dropped when full); a result depends only on its arguments.
  static constexpr size_t kMaxLayouts = 96;
  TextBlock fit_text(size_t font, std::string_view text, float max_width, float max_height,
                     float start_size, float min_size);
  TextBlock wrap_text(size_t font, std::string_view text, float size, float max_width);
  // The text as one line exactly as measure_text measures it (runs of spaces kept).
  TextBlock single_line(size_t font, std::string_view text, float size);

  // Plates: whole frames that stay the same while their key does (a settled background with
  // its shading, a text ad card at full opacity), drawn once and then copied. At most
  // kMaxPlates are kept, the least recently used going first; emptied when the size changes.
  static constexpr size_t kMaxPlates = 6;
  // Copies the plate over the whole frame; false when there is none for the key. A value
  // stored with the plate (a slide's band top) is handed back through `value`. A frame
  // without pixels gets nothing copied but the same answer.
  bool blit_plate(FrameBuffer& frame, const std::string& key, float* value = nullptr);
  // blit_plate as the first layer of a render: when the frame's buffer is known to hold this
  // plate but for some rows, only those rows are copied. The rows drawn afterwards are counted,
  // so that the buffer's next render can do the same.
  bool restore_plate(FrameBuffer& frame, const std::string& key, float* value = nullptr);
  // Keeps a copy of the frame (not of a frame without pixels).
  void store_plate(const std::string& key, const FrameBuffer& frame, float value = 0.0f);
  size_t plate_count() const { return plates_.size(); }

  // Per-output values, set afresh for each output before they are read.
  std::array<float, 4> text_area{0, 0, 0, 0};  // x, y, w, h of full-area slide text
  float bottom_line = 0.0f;                    // lowest y available to lower elements
  float band_top = 0.0f;              // top of a lower-third slide band drawn now; H when none
  float ticker_height = 0.0f;         // current height of the ticker band
  float caption_block_height = 0.0f;  // the room the captions keep, counted in bottom_line
  LowerTexts lower_texts;             // where the texts along the bottom would go, unstacked
  // How many lines the captions keep room for, at the caption size and box width it was wrapped at.
  struct CaptionRoomLines {
    float size = 0.0f;
    float width = 0.0f;
    size_t lines = 0;
  };
  CaptionRoomLines caption_room_lines;
  float graphics_alpha = 1.0f;        // title card, lower third, captions: (1 - break) x clean
  float clean_alpha = 1.0f;           // the clean-view factor of this output
  bool force_shadow = false;          // Transparent layout: full-area text is always shadowed

  uint32_t frame_width() const { return frame_width_; }
  uint32_t frame_height() const { return frame_height_; }
  size_t gradient_count() const { return gradients_.size(); }
  size_t picture_count() const { return picture_cache_.size(); }
  // Whether the render since begin_render asked for a picture that is still being decoded or
  // fitted.
  bool pictures_loading() const { return pictures_loading_; }
  void set_pictures_loading(bool loading) { pictures_loading_ = loading; }

 private:
  void adopt_frame_size(int32_t width, int32_t height);
  // `into` becomes a copy of the frame's bytes (`rows` rows), copied by the band pool's threads
  // together when the frame is high enough.
  void copy_frame(std::vector<uint8_t>& into, std::span<const uint8_t> from, uint32_t rows);
  // The band pool for a pass over this many rows (made on first use); null below its height
  // or when this canvas draws alone.
  BandPool* bands_for_rows(int64_t rows);
  // Takes over the caches of a canvas that drew the frame size it was made for.
  void adopt_caches(Canvas& drawn);
  void sync_cam_adjust(const std::map<std::string, CamAdjust>& live);
  // Cancels the coming size's rehearsal without waiting for it; ended ones are let go.
  void retire_rehearsal();

  std::unique_ptr<TextRenderer> text_;
  RenderPrep prep_;
  std::unique_ptr<SizeRehearsal> rehearsal_;  // a coming frame size, drawn ahead
  std::unique_ptr<BandPool> bands_;
  bool bands_allowed_ = true;
  std::vector<std::unique_ptr<SizeRehearsal>> retired_;  // cancelled, their threads still ending
  std::vector<uint8_t> vignette_;
  // Gradients by colour pair, with the use stamp that picks the oldest when full.
  std::map<std::pair<uint32_t, uint32_t>, std::pair<GradientPtr, uint64_t>> gradients_;
  std::map<std::pair<std::string, uint8_t>, PictureSlot> picture_cache_;
  WantedSources used_sources_;
  std::map<std::string, CamAdjust> cam_adjust_;
  // Layout results by (kind, font, text, the exact bits of the float arguments).
  struct LayoutKey {
    uint8_t kind;
    size_t font;
    std::string text;
    std::array<uint32_t, 4> numbers;
    friend auto operator<=>(const LayoutKey&, const LayoutKey&) = default;
  };
  std::map<LayoutKey, TextBlock> layouts_;
  struct Plate {
    std::vector<uint8_t> pixels;
    uint64_t last_use = 0;
    float value = 0.0f;
    uint64_t serial = 0;  // new for every stored picture, never reused (by any canvas)
  };
  std::map<std::string, Plate> plates_;
  // What a numbered buffer held after this canvas drew into it. Kept for the last few buffers
  // drawn.
  struct KeptPixels {
    uint64_t buffer = 0;
    int32_t width = 0;
    int32_t height = 0;
    PlateRows rows;
  };
  static constexpr size_t kMaxKeptPixels = 8;
  std::vector<KeptPixels> kept_pixels_;
  PlateRows plate_rows_;  // the last frame drawn by render_output
  // For the render running now: what its buffer held when it began (plate 0: not known), and
  // the plate its frame was set to, rows counted since (0: none).
  KeptPixels frame_holds_;
  uint64_t frame_plate_ = 0;
  // The render whose output 0 is also output 1's picture (begin_render count, live state, t
  // and size all the same); used once.
  struct Twin {
    bool valid = false;
    uint64_t render = 0;
    const LiveState* live = nullptr;
    uint64_t version = 0;
    double t = 0.0;
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const Twin&, const Twin&) = default;
  };
  Twin twin_;
  // Output 0's stage (the background with its layout shading, before anything over it) for
  // output 1 of the same render when both stages are the same (same_stage_on_both) but the
  // pictures are not; exchanged with output 1's buffer.
  enum class StageShare : uint8_t { None, Keep, Take };
  StageShare stage_share_ = StageShare::None;  // for the render_output running now
  Twin stage_twin_for_;                        // the render and size running now
  Twin stage_twin_;                            // the render and size the kept stage is of
  std::vector<uint8_t> stage_twin_pixels_;
  std::array<float, 4> stage_twin_text_area_{0, 0, 0, 0};
  // Per output: the room the captions keep and the edges of the slide's text, gliding
  // as the texts along the bottom come and go; and what the last settled render left out.
  struct RoomGlides {
    RoomGlide captions;
    RoomGlide slide_floor;
    RoomGlide slide_ceiling;  // below the logo, when the slide's words would reach it
  };
  std::array<RoomGlides, 2> room_glides_;
  std::vector<TextRect> slide_words_;  // scratch: the slide's lines, checked against the logo
  OutputsWaiting waiting_;
  uint64_t render_count_ = 0;
  uint64_t use_counter_ = 0;
  uint64_t render_start_use_ = 0;  // use_counter_ at the last begin_render
  uint32_t frame_width_ = 0;
  uint32_t frame_height_ = 0;
  bool animating_ = false;
  bool pictures_loading_ = false;
  // Set while the later bands of a stage are drawn: no picture becomes ready in between.
  bool hold_new_pictures_ = false;
};

// Whether outputs 0 and 1 of `live` at t are the same picture: the same output record (same-
// picture mode, or two equal records) or a break fully in on both outputs with the same clean
// view and black, and no graphic or break drawn on one output only, nor the live badge (stream
// only). A graphic placed on one output but fully hidden draws nothing.
bool same_picture_on_both(const LiveState& live, double t);

// Whether the background stages of outputs 0 and 1 at t, with their layout shading, are the
// same picture: same-picture mode, or records alike in everything the stage draws from (the
// backgrounds and their transition, the layout, slow zoom, dim and vignette, the picture-in-
// picture and the shading strength that the text and clean view give).
bool same_stage_on_both(const LiveState& live, double t);

// The Canvas as the compositor's renderer (made on the compositor thread).
std::unique_ptr<OutputRenderer> make_canvas_renderer();

// The vignette mask of a width x height frame (empty when either is 0).
std::vector<uint8_t> make_vignette(int32_t width, int32_t height);

// The two-colour gradient picture of a width x height frame.
GradientPtr make_gradient(Rgb c0, Rgb c1, int32_t width, int32_t height);

}  // namespace vesperine
