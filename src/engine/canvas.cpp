// The Canvas's own state: the vignette mask, the gradient cache, the used sources and the
// camera framing copy. Composition itself is in render_output.cpp.
#include "engine/canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/pixel_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesperine {

namespace {

// Red goes in bits 16 to 23, green in 8 to 15 and blue in the lowest byte, so two colours share a
// number only when they are equal: (1, 2, 3) gives 0x010203. gradient_image relies on this for its
// cache key.
uint32_t pack(Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

}  // namespace

float ease(float x) {
  // NaN is tested first because clamp only compares, and each comparison with NaN is false, so it
  // would pass NaN straight through.
  const float c = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  const float u = 1.0f - c;
  // The change is fast at first and slow at the end: halfway, u is 0.5 and the result is 1 - 0.125
  // = 0.875.
  return 1.0f - u * u * u;
}

double ease(double x) {
  const double c = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
  const double u = 1.0 - c;
  return 1.0 - u * u * u;
}

uint8_t source_flags(std::string_view key) {
  // The size test comes first so that key[3] exists. The whole chain is the condition of the ?:,
  // so "v:01" gives 1, while "v:10" and "v:1" give 0.
  return key.size() >= 4 && key.substr(0, 2) == "v:" && key[3] == '1' ? 1 : 0;
}

// Each byte follows from the pixel's distance d to the frame's centre, with dx squared weighted
// 0.8. In the top left corner dx and dy are -1, so d = sqrt(1.8) = 1.342, v = 0.880 and the byte
// is 197; at the centre it is 0.
std::vector<uint8_t> make_vignette(int32_t width, int32_t height) {
  std::vector<uint8_t> mask;
  if (width <= 0 || height <= 0) return mask;
  mask.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // The ellipse is symmetric in dx, so one row's column terms serve every row.
  std::vector<float> column_term(static_cast<size_t>(width));
  for (int32_t i = 0; i < width; ++i) {
    // Runs from -1 at column 0 to just under 1: a width of 4 gives -1, -0.5, 0 and 0.5.
    const float dx = (static_cast<float>(i) / static_cast<float>(width) - 0.5f) * 2.0f;
    column_term[static_cast<size_t>(i)] = 0.8f * dx * dx;
  }
  for (int32_t j = 0; j < height; ++j) {
    const float dy = (static_cast<float>(j) / static_cast<float>(height) - 0.5f) * 2.0f;
    const float dy2 = dy * dy;
    uint8_t* row = mask.data() + static_cast<size_t>(j) * static_cast<size_t>(width);
    for (int32_t i = 0; i < width; ++i) {
      const float d = std::sqrt(column_term[static_cast<size_t>(i)] + dy2);
      // The mask stays 0 up to d = 0.55 and would be full at 1.45, which lies outside the corners.
      // Squaring v below makes the darkening set in softly.
      const float v = std::clamp((d - 0.55f) / 0.9f, 0.0f, 1.0f);
      row[i] = static_cast<uint8_t>(std::clamp(v * v * 255.0f, 0.0f, 255.0f));
    }
  }
  return mask;
}

Canvas::Canvas() : text_(std::make_unique<TextRenderer>()) {}

Canvas::~Canvas() = default;

std::unique_ptr<OutputRenderer> make_canvas_renderer() { return std::make_unique<Canvas>(); }

// Has to run before the outputs of a render are drawn. It invalidates both twins, so that a
// picture or stage kept from the previous render is not handed to output 1, and it starts the used
// sources and the moving flag afresh for the outputs to add to.
void Canvas::begin_render() {
  ++render_count_;
  render_start_use_ = use_counter_;
  twin_.valid = false;
  stage_twin_.valid = false;
  used_sources_.clear();
  animating_ = false;
  pictures_loading_ = false;
}

void Canvas::note_source(const std::string& key) {
  used_sources_[key] |= source_flags(key);
  animating_ = true;
}

// Null tells the caller to do the pass on its own thread, as copy_frame does. The pool is kept
// once made, so later frames reuse it.
BandPool* Canvas::bands_for_rows(int64_t rows) {
  if (!bands_allowed_ || rows < BandPool::kMinHeight) return nullptr;
  if (!bands_) bands_ = std::make_unique<BandPool>();
  return bands_.get();
}

BandPool* Canvas::bands_for(const FrameBuffer& frame) {
  return frame.has_pixels() ? bands_for_rows(frame.height()) : nullptr;
}

void Canvas::copy_frame(std::vector<uint8_t>& into, std::span<const uint8_t> from, uint32_t rows) {
  into.resize(from.size());
  if (from.empty()) return;
  // The rows must divide the bytes evenly, or the stride would be cut short and the tail left
  // uncopied. The test for zero rows has to stand before the modulo.
  BandPool* bands = rows > 0 && from.size() % rows == 0 ? bands_for_rows(rows) : nullptr;
  if (!bands) {
    std::memcpy(into.data(), from.data(), from.size());
    return;
  }
  const size_t stride = from.size() / rows;
  // Each band copies its own rows y0 up to y1, so no two write the same bytes. The vector was
  // resized above and must keep its storage while the bands write into it.
  bands->run(0, static_cast<int32_t>(rows), [&](int, int32_t y0, int32_t y1) {
    const size_t at = static_cast<size_t>(y0) * stride;
    std::memcpy(into.data() + at, from.data() + at, static_cast<size_t>(y1 - y0) * stride);
  });
}

// Drops what was made for the old frame size and rebuilds the vignette. The remembered text
// layouts stay, since they depend on their arguments and not on the frame. With the size unchanged
// it returns early, which is what keeps the caches alive from render to render.
void Canvas::adopt_frame_size(int32_t width, int32_t height) {
  const auto w = static_cast<uint32_t>(std::max(width, 0));
  const auto h = static_cast<uint32_t>(std::max(height, 0));
  if (w == frame_width_ && h == frame_height_) return;
  frame_width_ = w;
  frame_height_ = h;
  gradients_.clear();
  picture_cache_.clear();
  plates_.clear();
  prep_.keep_only_size(w, h);
  vignette_ = make_vignette(width, height);
}

// Meant to be called again until it answers true. The first call with a new size starts a
// rehearsal and answers false; later calls poll it, and once it hands over its canvas the caches
// and the size are adopted. From then on the sizes match and the early return answers.
bool Canvas::ready_for_size(uint32_t width, uint32_t height, const LiveState& live, double t,
                            RenderSources& sources) {
  // Nothing drawn yet, or no change: nothing older to show meanwhile.
  if (frame_width_ == 0 || frame_height_ == 0 || width == 0 || height == 0 ||
      (width == frame_width_ && height == frame_height_)) {
    // Also reached when the wanted size goes back to the present one, so a rehearsal for a size no
    // longer wanted is cancelled here.
    retire_rehearsal();
    return true;
  }
  if (!rehearsal_ || !rehearsal_->is_for(width, height)) {
    retire_rehearsal();  // another size asked for meanwhile
    rehearsal_ = std::make_unique<SizeRehearsal>(width, height, live, t, sources);
    return false;
  }
  std::unique_ptr<Canvas> drawn = rehearsal_->take();
  if (!drawn) return false;
  rehearsal_.reset();
  adopt_caches(*drawn);
  return true;
}

// A cancelled rehearsal is parked in retired_ instead of being destroyed at once, and destroyed
// here once it reports finished. The sweep runs even with nothing to cancel, so repeated
// ready_for_size calls clear the list.
void Canvas::retire_rehearsal() {
  if (rehearsal_) {
    rehearsal_->cancel();
    retired_.push_back(std::move(rehearsal_));
  }
  std::erase_if(retired_, [](const auto& r) { return r->finished(); });
}

void Canvas::adopt_caches(Canvas& drawn) {
  // Swapped, not moved, so that both canvases still own a text renderer; the old one goes when the
  // drawn canvas is destroyed.
  std::swap(text_, drawn.text_);
  vignette_ = std::move(drawn.vignette_);
  gradients_ = std::move(drawn.gradients_);
  picture_cache_ = std::move(drawn.picture_cache_);
  layouts_ = std::move(drawn.layouts_);
  plates_ = std::move(drawn.plates_);
  // The size must be taken over together with the caches: adopt_frame_size then finds no change at
  // the next render, where it would otherwise clear everything just adopted.
  frame_width_ = drawn.frame_width_;
  frame_height_ = drawn.frame_height_;
  // The taken stamps stay older than every use to come.
  use_counter_ = std::max(use_counter_, drawn.use_counter_);
  // The kept stage and picture belong to the old size.
  twin_ = Twin{};
  stage_twin_ = Twin{};
  prep_.keep_only_size(frame_width_, frame_height_);
}

bool Canvas::blit_plate(FrameBuffer& frame, const std::string& key, float* value) {
  auto found = plates_.find(key);
  if (found == plates_.end()) return false;
  Plate& plate = found->second;
  // A plate of another frame size counts as missing and is not marked as used.
  if (plate.pixels.size() != frame.stride() * static_cast<size_t>(frame.height())) return false;
  plate.last_use = ++use_counter_;
  // Done even for a frame without pixels, so that its clip ends up the same as that of a real
  // frame.
  frame.reset_clip();
  // Stored opaque, so a plain copy gives exactly what an opaque image copy would.
  if (frame.has_pixels())
    std::memcpy(frame.pixels().data(), plate.pixels.data(), plate.pixels.size());
  if (value) *value = plate.value;
  return true;
}

bool Canvas::restore_plate(FrameBuffer& frame, const std::string& key, float* value) {
  auto found = plates_.find(key);
  if (found == plates_.end()) return false;
  const Plate& plate = found->second;
  const size_t bytes = frame.stride() * static_cast<size_t>(frame.height());
  // Without pixels or at another size there are no rows to restore, so blit_plate gives the answer
  // and the row tracking is left alone.
  if (!frame.has_pixels() || plate.pixels.size() != bytes) return blit_plate(frame, key, value);
  // What the buffer held is good for one use: once this render has drawn something, a second
  // restore has to copy the whole plate.
  const KeptPixels holds = std::exchange(frame_holds_, KeptPixels{});
  // Serials start at 1, so 0, meaning unknown, matches no plate and leads to the full copy.
  if (holds.rows.plate != plate.serial) {
    if (!blit_plate(frame, key, value)) return false;
  } else {
    // Everything else in the buffer is this plate already.
    found->second.last_use = ++use_counter_;
    frame.reset_clip();
    const int32_t y0 = std::clamp(holds.rows.begin, 0, frame.height());
    // The lower bound y0 keeps the row count from going negative. In a frame of 1080 rows,
    // 900..1200 becomes 900..1080, and an end before the begin copies nothing.
    const int32_t y1 = std::clamp(holds.rows.end, y0, frame.height());
    const size_t at = static_cast<size_t>(y0) * frame.stride();
    std::memcpy(frame.pixels().data() + at, plate.pixels.data() + at,
                static_cast<size_t>(y1 - y0) * frame.stride());
    if (value) *value = plate.value;
  }
  // Layers drawn over a plate use no band threads, so the frame's rows can be counted.
  frame.track_rows();
  // Names the plate under whatever is drawn next, which together with the counted rows describes
  // the buffer afterwards. A plain blit_plate does not set it.
  frame_plate_ = plate.serial;
  return true;
}

void Canvas::store_plate(const std::string& key, const FrameBuffer& frame, float value) {
  if (!frame.has_pixels()) return;
  // The bytes of the plate replaced or dropped are reused: no fresh 8 MB (and its page faults)
  // for every new plate once the plates are full.
  std::vector<uint8_t> storage;
  // Storing under a key already present replaces that plate, so nothing needs to be evicted even
  // when the plates are full.
  if (auto same = plates_.find(key); same != plates_.end()) {
    storage = std::move(same->second.pixels);
  } else if (plates_.size() >= kMaxPlates) {
    auto oldest = std::min_element(
        plates_.begin(), plates_.end(),
        [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
    // The bytes must be moved out before the entry is erased.
    storage = std::move(oldest->second.pixels);
    plates_.erase(oldest);
  }
  const auto pixels = frame.pixels();
  storage.assign(pixels.begin(), pixels.end());
  // Stored opaque (a render's frame always is), as blit_plate's plain copy needs.
  for (size_t i = 3; i < storage.size(); i += 4) storage[i] = 255;
  // Serials are unique across canvases: a size drawn ahead hands its plates over.
  static std::atomic<uint64_t> last_serial{0};
  // Even the same key gets a new serial, so a buffer that holds the replaced picture is not
  // mistaken for one that holds this plate.
  plates_[key] = Plate{std::move(storage), ++use_counter_, value,
                       last_serial.fetch_add(1, std::memory_order_relaxed) + 1};
}

void Canvas::sync_cam_adjust(const std::map<std::string, CamAdjust>& live) {
  if (live != cam_adjust_) cam_adjust_ = live;
}

namespace {

// The first and one past the last pixel of the rows drawing may touch (FrameBuffer::limit_rows).
size_t limited_pixels_begin(const FrameBuffer& frame) {
  // Counted in pixels: it indexes the one-byte mask as it is and the RGBA bytes times 4. Row 100
  // at width 1920 starts at pixel 192000, byte 768000.
  return static_cast<size_t>(frame.rows_begin()) * static_cast<size_t>(frame.width());
}
size_t limited_pixels_end(const FrameBuffer& frame) {
  return static_cast<size_t>(frame.rows_end()) * static_cast<size_t>(frame.width());
}

}  // namespace

void Canvas::apply_vignette(FrameBuffer& frame, uint32_t k) const {
  const auto pixels = frame.pixels();
  // A mask that does not match the frame pixel for pixel is not applied at all, which also covers
  // an empty one.
  if (k == 0 || vignette_.size() * 4 != pixels.size()) return;
  const size_t from = limited_pixels_begin(frame);
  const size_t to = limited_pixels_end(frame);
  if (to <= from) return;
  // As an example, a mask byte of 197 at k = 128 gives 197 * 128 >> 8 = 98, so a channel of 200
  // becomes 200 * 158 >> 8 = 123.
  darken_by_mask(pixels.data() + from * 4, vignette_.data() + from, to - from,
                 std::min<uint32_t>(k, 256));
}

void Canvas::blit_with_vignette(FrameBuffer& frame, const GradientPicture& gradient, float alpha,
                                uint32_t k) const {
  const uint32_t a = alpha_weight(alpha);
  const auto pixels = frame.pixels();
  // The single pass reads gradient, mask and frame at the same index, so all three must agree in
  // size. The clip must cover the frame too, because apply_vignette heeds the row limits but not
  // the clip, and the two steps may then cover different pixels.
  const bool whole = a > 0 && k > 0 && frame.has_pixels() &&
                     frame.clip() == ClipRect{0, 0, frame.width(), frame.height()} &&
                     gradient.width == frame.width() && gradient.height == frame.height() &&
                     gradient.pixels.size() == pixels.size() &&
                     vignette_.size() * 4 == pixels.size();
  if (!whole) {
    blit_image(frame, gradient.pixels, gradient.width, gradient.height, 0, 0, alpha,
               ImageAlpha::Ignore);
    apply_vignette(frame, k);
    return;
  }
  const size_t from = limited_pixels_begin(frame);
  const size_t to = limited_pixels_end(frame);
  if (to <= from) return;
  blend_then_darken(pixels.data() + from * 4, gradient.pixels.data() + from * 4,
                    vignette_.data() + from, to - from, a, std::min<uint32_t>(k, 256));
}

namespace {

// c0 + (c1 - c0) * t rounded half away from zero; the value is never negative, so adding 0.5
// in double (exact for any float) and truncating rounds correctly.
uint8_t mix_channel(uint8_t c0, uint8_t c1, float t) {
  const float v = static_cast<float>(c0) + (static_cast<float>(c1) - static_cast<float>(c0)) * t;
  // From 10 to 21 at t = 0.5, v is 15.5 and the result 16.
  const double r = static_cast<double>(v) + 0.5;
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

#if defined(__SSE2__)
// mix_channel for four values of t: the same float products and sums, and floor(v + 0.5) as
// the whole part plus one when the exact fraction is at least a half (v is never negative).
inline __m128i mix_channel4(float c0, float d, __m128 t) {
  const __m128 v = _mm_add_ps(_mm_set1_ps(c0), _mm_mul_ps(_mm_set1_ps(d), t));
  const __m128i whole = _mm_cvttps_epi32(v);
  // The fraction is compared instead of adding 0.5 in float, where the sum could round up:
  // 0.49999997f + 0.5f is 1, though the value should round to 0.
  const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
  const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f)));
  // A true comparison is all ones, which is -1 as an integer, so subtracting it adds one: 15.5
  // gives 15 - (-1) = 16.
  return _mm_sub_epi32(whole, up);
}
#endif

}  // namespace

// Building a 1080p gradient one channel at a time in double took over 30 ms, a whole tick: four
// pixels a step in float lanes give the same bytes.
GradientPtr make_gradient(Rgb c0, Rgb c1, int32_t width, int32_t height) {
  auto picture = std::make_shared<GradientPicture>();
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  std::vector<float> column_t(static_cast<size_t>(std::max(width, 0)));
  for (int32_t i = 0; i < width; ++i) {
    // Columns contribute up to 0.55 and rows up to 0.45, so the blend runs from c0 in the top left
    // corner towards c1 in the bottom right. At the middle of the frame t is 0.275 + 0.225 = 0.5.
    column_t[static_cast<size_t>(i)] = 0.55f * static_cast<float>(i) / static_cast<float>(width);
  }
  const auto f = [](uint8_t v) { return static_cast<float>(v); };
  for (int32_t j = 0; j < height; ++j) {
    const float row_t = 0.45f * static_cast<float>(j) / static_cast<float>(height);
    uint8_t* row = picture->pixels.data() + static_cast<size_t>(j) * width * 4;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128 row_v = _mm_set1_ps(row_t);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Stops while four whole pixels still fit, so neither column_t nor the row is overrun. A width
    // of 1366 does 1364 pixels here and leaves 2 to the loop below.
    for (; i + 4 <= width; i += 4) {
      // fmin(1, x) for x never NaN.
      const __m128 t = _mm_min_ps(_mm_add_ps(_mm_loadu_ps(column_t.data() + i), row_v), one);
      const __m128i r = mix_channel4(f(c0.r), f(c1.r) - f(c0.r), t);
      const __m128i g = mix_channel4(f(c0.g), f(c1.g) - f(c0.g), t);
      const __m128i b = mix_channel4(f(c0.b), f(c1.b) - f(c0.b), t);
      // On this little-endian platform the lowest byte is stored first, so red unshifted, green at
      // 8, blue at 16 and alpha on top land in memory as R, G, B, A. Each channel is within
      // 0..255, so none spills into its neighbour.
      const __m128i px = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                                      _mm_or_si128(_mm_slli_epi32(b, 16), opaque));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + static_cast<size_t>(i) * 4), px);
    }
#endif
    // Without SSE2, i is still 0 and this loop draws the whole row.
    for (; i < width; ++i) {
      const float t = std::fmin(1.0f, column_t[static_cast<size_t>(i)] + row_t);
      uint8_t* px = row + static_cast<size_t>(i) * 4;
      px[0] = mix_channel(c0.r, c1.r, t);
      px[1] = mix_channel(c0.g, c1.g, t);
      px[2] = mix_channel(c0.b, c1.b, t);
      px[3] = 255;
    }
  }
  return picture;
}

GradientPtr Canvas::gradient_image(Rgb c0, Rgb c1) {
  // The order of the colours matters: swapped, they make the opposite gradient and a separate
  // entry.
  const auto key = std::make_pair(pack(c0), pack(c1));
  const uint64_t stamp = ++use_counter_;
  if (auto found = gradients_.find(key); found != gradients_.end()) {
    found->second.second = stamp;
    return found->second.first;
  }
  if (gradients_.size() >= kMaxGradients) {
    auto oldest = std::min_element(
        gradients_.begin(), gradients_.end(),
        [](const auto& a, const auto& b) { return a.second.second < b.second.second; });
    // This drops just the cache's share; a caller still holding the pointer keeps its picture.
    gradients_.erase(oldest);
  }
  GradientPtr made = make_gradient(c0, c1, static_cast<int32_t>(frame_width_),
                                    static_cast<int32_t>(frame_height_));
  gradients_.emplace(key, std::make_pair(made, stamp));
  return made;
}

FittedPicturePtr Canvas::load_picture_cached(RenderSources& sources, const std::string& path,
                                             PictureMode mode) {
  const uint64_t stamp = ++use_counter_;
  const RenderPrep::Key key{path, static_cast<uint8_t>(mode)};
  // A hit may hold a null picture: an unreadable file is then answered from the cache, without
  // asking the sources again, until the entry is evicted or the size changes.
  if (auto found = picture_cache_.find(key); found != picture_cache_.end()) {
    found->second.last_use = stamp;
    return found->second.picture;
  }
  // Has to stand before prep_.take, or a picture could appear in the later bands of a stage and be
  // absent from the earlier ones. Pictures already cached are still served.
  if (hold_new_pictures_) {
    set_animating();
    pictures_loading_ = true;
    return nullptr;
  }
  // Fitting a picture takes tens of milliseconds: it happens on the render-prep thread, and the
  // picture counts as still loading (the loop keeps rendering) until it is there.
  std::optional<FittedPicturePtr> fitted = prep_.take(key, frame_width_, frame_height_);
  if (!fitted) {
    const PictureLookup lookup = sources.get_picture(path);
    // Not yet decoded means wait; decoded with a picture means ask for the fitting and wait for a
    // later call to take it; decoded without a picture means unreadable, which falls through to be
    // cached as null.
    if (!lookup.decoded || lookup.picture) {
      if (lookup.picture) prep_.request(key, lookup.picture, frame_width_, frame_height_);
      set_animating();
      pictures_loading_ = true;
      return nullptr;
    }
    fitted = FittedPicturePtr{};  // unreadable: remembered as such
  }
  // Dropping half at once spares a sort at every new picture: 24 entries become 12, then 13 with
  // this one. Erasing from a map leaves the other collected iterators valid.
  if (picture_cache_.size() >= kMaxPictures) {
    std::vector<decltype(picture_cache_)::iterator> by_age;
    for (auto it = picture_cache_.begin(); it != picture_cache_.end(); ++it) by_age.push_back(it);
    std::sort(by_age.begin(), by_age.end(),
              [](const auto& a, const auto& b) { return a->second.last_use < b->second.last_use; });
    for (size_t i = 0; i < kPictureEvictCount && i < by_age.size(); ++i) {
      picture_cache_.erase(by_age[i]);
    }
  }
  picture_cache_[key] = PictureSlot{*fitted, stamp};
  return *fitted;
}

namespace {

// Comparing bits gives the layout keys a strict order, which floats lack because of NaN. The cost
// is that 0.0 and -0.0 are kept as separate entries.
uint32_t bits(float value) {
  uint32_t out = 0;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

}  // namespace

TextBlock Canvas::fit_text(size_t font, std::string_view text, float max_width, float max_height,
                           float start_size, float min_size) {
  // The leading kind (0 here, 1 in wrap_text, 2 in single_line) keeps results apart when font,
  // text and numbers happen to coincide.
  LayoutKey key{0,
                font,
                std::string(text),
                {bits(max_width), bits(max_height), bits(start_size), bits(min_size)}};
  if (auto found = layouts_.find(key); found != layouts_.end()) return found->second;
  // Clearing everything is harmless to callers, since they were given copies; a dropped layout is
  // simply worked out again.
  if (layouts_.size() >= kMaxLayouts) layouts_.clear();
  TextBlock block = text_->fit_text(font, text, max_width, max_height, start_size, min_size);
  return layouts_.emplace(std::move(key), std::move(block)).first->second;
}

TextBlock Canvas::wrap_text(size_t font, std::string_view text, float size, float max_width) {
  LayoutKey key{1, font, std::string(text), {bits(size), bits(max_width), 0, 0}};
  if (auto found = layouts_.find(key); found != layouts_.end()) return found->second;
  if (layouts_.size() >= kMaxLayouts) layouts_.clear();
  TextBlock block = text_->wrap_text(font, text, size, max_width);
  return layouts_.emplace(std::move(key), std::move(block)).first->second;
}

TextBlock Canvas::single_line(size_t font, std::string_view text, float size) {
  LayoutKey key{2, font, std::string(text), {bits(size), 0, 0, 0}};
  if (auto found = layouts_.find(key); found != layouts_.end()) return found->second;
  if (layouts_.size() >= kMaxLayouts) layouts_.clear();
  TextBlock block;
  block.font = font;
  block.size = size;
  block.ascent = text_->ascent(font, size);
  block.line_height = text_->line_height(font, size);
  // There is exactly one line even for empty text, and no width is involved, so a long text is not
  // wrapped.
  block.lines.push_back(text_->layout_line(font, text, size));
  return layouts_.emplace(std::move(key), std::move(block)).first->second;
}

}  // namespace vesperine
