/*
 * Turns a pass of placed glyph masks into a layer that can be blended row by row, and keeps such
 * layers for reuse. build_text_layer spreads overlapping glyphs over several planes, so that
 * within a plane no pixel is inked by two glyphs, and find_runs then notes where each row has ink.
 * blend_layer_row applies colour and alpha only at drawing time, so one layer serves any colour.
 * The cache's store files a layer under the key and hash left by the latest find, so no other find
 * may come between the two.
 */
#include "text/text_layers.h"

#include <algorithm>
#include <string_view>

namespace vesperine {
namespace {

// Deeper overlaps than this (hardly ever more than two glyphs meet) are drawn glyph by glyph.
constexpr int32_t kMaxPlanes = 8;
// Passes remembered as seen once; forgotten all together beyond this.
constexpr size_t kMaxSeen = 4096;
// Empty stretches shorter than this stay inside a run.
constexpr int32_t kRunGap = 32;
// Widening runs to whole vectors moves each end by up to 7 pixels: runs must stay apart.
static_assert(kRunGap >= 14);

// The runs of every row of a filled plane.
void find_runs(CoveragePlane& plane) {
  plane.runs.clear();
  // One entry more than there are rows: the runs of row r lie from row_runs[r] up to row_runs[r +
  // 1], so the last row needs no special case.
  plane.row_runs.assign(static_cast<size_t>(plane.height) + 1, 0);
  for (int32_t r = 0; r < plane.height; ++r) {
    const uint8_t* row = plane.coverage.data() + static_cast<size_t>(r) * plane.width;
    int32_t begin = -1;
    int32_t last = -1;  // last column with coverage
    for (int32_t x = 0; x < plane.width; ++x) {
      if (row[x] == 0) continue;
      // With ink at columns 5 and 37 the distance is 32 and both stay in one run; with 5 and 38 it
      // is 33, so {5, 6} is closed and a new run begins at 38.
      if (begin >= 0 && x - last > kRunGap) {
        plane.runs.push_back(CoverageRun{begin, last + 1});
        begin = -1;
      }
      if (begin < 0) begin = x;
      last = x;
    }
    if (begin >= 0) plane.runs.push_back(CoverageRun{begin, last + 1});
    // Whole vectors of eight pixels: the padding is empty coverage, which blends to nothing,
    // and no run ends in a pixel-by-pixel tail.
    for (size_t i = plane.row_runs[static_cast<size_t>(r)]; i < plane.runs.size(); ++i) {
      // A run {5, 14} becomes {0, 16}. The plane's width is a multiple of eight, so a widened end
      // never passes the end of the row.
      plane.runs[i].begin &= ~7;
      plane.runs[i].end = (plane.runs[i].end + 7) & ~7;
    }
    plane.row_runs[static_cast<size_t>(r) + 1] = static_cast<uint32_t>(plane.runs.size());
  }
}

// A half-open pixel rectangle: x1 and y1 are the first column and row outside it.
struct Rect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  void take(const Rect& r) {
    if (r.empty()) return;
    // An empty rectangle is replaced, not merged, or its zeros would stretch the result to the
    // frame's corner.
    if (empty()) {
      *this = r;
      return;
    }
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
  }
};

// The part of a glyph's mask inside the frame.
Rect inside(const PlacedMask& g, int32_t frame_width, int32_t frame_height) {
  if (!g.bitmap || g.bitmap->width <= 0 || g.bitmap->height <= 0) return {};
  // A mask shorter than its size is never drawn.
  if (g.bitmap->coverage.size() <
      static_cast<size_t>(g.bitmap->width) * static_cast<size_t>(g.bitmap->height)) {
    return {};
  }
  // Summed in 64 bits, since a position near the int32_t limit plus the width would overflow.
  const int64_t right = static_cast<int64_t>(g.x) + g.bitmap->width;
  const int64_t bottom = static_cast<int64_t>(g.y) + g.bitmap->height;
  // A glyph at x = -3 that is 10 wide keeps columns 0 to 7. One wholly outside ends up with x1 <=
  // x0 or y1 <= y0, which counts as empty.
  return Rect{std::max(g.x, 0), std::max(g.y, 0),
              static_cast<int32_t>(std::min<int64_t>(right, frame_width)),
              static_cast<int32_t>(std::min<int64_t>(bottom, frame_height))};
}

}  // namespace

// The cache adds this figure when it stores a layer and subtracts it again on removal, so it must
// not change in between; stored layers are const.
size_t TextLayer::bytes() const {
  size_t total = sizeof(TextLayer);
  for (const CoveragePlane& plane : planes) {
    total += sizeof plane + plane.coverage.size() + plane.runs.size() * sizeof(CoverageRun) +
             plane.row_runs.size() * sizeof(uint32_t);
  }
  return total;
}

// Works in two rounds: the first picks a plane for each glyph and grows the planes' bounds, the
// second copies coverage once those bounds are final. Glyphs that are all out of sight give a
// layer without planes, while null means the overlaps are too deep for a layer.
std::shared_ptr<TextLayer> build_text_layer(std::span<const PlacedMask> glyphs,
                                            int32_t frame_width, int32_t frame_height) {
  auto layer = std::make_shared<TextLayer>();
  Rect all;
  for (const PlacedMask& g : glyphs) all.take(inside(g, frame_width, frame_height));
  if (all.empty()) return layer;
  const auto bw = static_cast<size_t>(all.x1 - all.x0);
  // Per pixel: 1 + the plane of the last glyph inked there (0: none yet).
  std::vector<uint8_t> next_plane(bw * static_cast<size_t>(all.y1 - all.y0), 0);
  // -1 marks a glyph with nothing inside the frame; the copying round skips it.
  std::vector<int32_t> plane_of(glyphs.size(), -1);
  std::vector<Rect> plane_rects;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const PlacedMask& g = glyphs[i];
    const Rect r = inside(g, frame_width, frame_height);
    if (r.empty()) continue;
    const GlyphBitmap& bm = *g.bitmap;
    int32_t plane = 0;
    const auto n = static_cast<size_t>(r.x1 - r.x0);
    // The glyph's row y and the same pixels in the map, from column r.x0.
    const auto mask_row = [&](int32_t y) {
      return bm.coverage.data() + static_cast<size_t>(y - g.y) * bm.width + (r.x0 - g.x);
    };
    const auto map_row = [&](int32_t y) {
      return next_plane.data() + static_cast<size_t>(y - all.y0) * bw + (r.x0 - all.x0);
    };
    for (int32_t y = r.y0; y < r.y1; ++y) {
      const uint8_t* m = mask_row(y);
      const uint8_t* seen = map_row(y);
      for (size_t x = 0; x < n; ++x) {
        // The glyph goes just above the highest plane it touches. A first glyph gets plane 0 and
        // leaves 1 in the map; a second one over it reads 1, gets plane 1 and leaves 2. Later ink
        // thus always lies on a later plane than the ink it covers.
        if (m[x] != 0) plane = std::max<int32_t>(plane, seen[x]);
      }
    }
    if (plane >= kMaxPlanes) return nullptr;
    // The map is marked in a second walk because the plane is known only once the whole glyph has
    // been scanned.
    for (int32_t y = r.y0; y < r.y1; ++y) {
      const uint8_t* m = mask_row(y);
      uint8_t* seen = map_row(y);
      for (size_t x = 0; x < n; ++x) {
        if (m[x] != 0) seen[x] = static_cast<uint8_t>(plane + 1);
      }
    }
    plane_of[i] = plane;
    // Planes are opened one at a time, so this adds at most one and leaves no plane without a
    // glyph.
    if (plane_rects.size() <= static_cast<size_t>(plane)) plane_rects.resize(plane + 1);
    plane_rects[plane].take(r);
  }
  layer->y0 = all.y0;
  layer->y1 = all.y1;
  layer->planes.resize(plane_rects.size());
  for (size_t p = 0; p < plane_rects.size(); ++p) {
    const Rect& r = plane_rects[p];
    CoveragePlane& plane = layer->planes[p];
    plane.x0 = r.x0;
    plane.y0 = r.y0;
    // A whole number of vectors wide (see find_runs).
    plane.width = (std::max(r.x1 - r.x0, 0) + 7) & ~7;
    plane.height = std::max(r.y1 - r.y0, 0);
    plane.coverage.assign(static_cast<size_t>(plane.width) * plane.height, 0);
  }
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (plane_of[i] < 0) continue;
    const PlacedMask& g = glyphs[i];
    const GlyphBitmap& bm = *g.bitmap;
    CoveragePlane& plane = layer->planes[plane_of[i]];
    const Rect r = inside(g, frame_width, frame_height);
    const auto n = static_cast<size_t>(r.x1 - r.x0);
    for (int32_t y = r.y0; y < r.y1; ++y) {
      const uint8_t* m =
          bm.coverage.data() + static_cast<size_t>(y - g.y) * bm.width + (r.x0 - g.x);
      uint8_t* out = plane.coverage.data() + static_cast<size_t>(y - plane.y0) * plane.width +
                     (r.x0 - plane.x0);
      // Within a plane inked pixels never meet; the blank margins of glyph boxes may.
      for (size_t x = 0; x < n; ++x) {
        if (m[x] != 0) out[x] = m[x];
      }
    }
  }
  for (CoveragePlane& plane : layer->planes) find_runs(plane);
  return layer;
}

void blend_layer_row(FrameBuffer& frame, const TextLayer& layer, int32_t y, Rgb color,
                     float alpha) {
  // The planes must be blended in this order, which keeps later glyphs on top of earlier ones.
  for (const CoveragePlane& plane : layer.planes) {
    // Planes differ in height, so a row may cross only some of them.
    if (y < plane.y0 || y >= plane.y0 + plane.height) continue;
    const auto r = static_cast<size_t>(y - plane.y0);
    const std::span<const CoverageRun> runs(plane.runs.data() + plane.row_runs[r],
                                            plane.row_runs[r + 1] - plane.row_runs[r]);
    blend_coverage_runs(frame, plane.x0, y,
                        std::span<const uint8_t>(plane.coverage).subspan(r * plane.width, plane.width),
                        runs, color, alpha);
  }
}

TextLayerCache::Found TextLayerCache::find(size_t font, uint16_t px,
                                           std::span<const PenGlyph> glyphs, int32_t frame_width,
                                           int32_t frame_height) {
  key_.clear();
  key_.reserve(5 + 3 * glyphs.size());
  // The frame size belongs to the key because glyphs are clipped to it when the layer is built.
  key_.insert(key_.end(), {static_cast<int32_t>(font), px, frame_width, frame_height,
                           static_cast<int32_t>(glyphs.size())});
  for (const PenGlyph& g : glyphs) key_.insert(key_.end(), {g.glyph, g.x, g.baseline});
  hash_ = std::hash<std::string_view>{}(std::string_view(
      reinterpret_cast<const char*>(key_.data()), key_.size() * sizeof(int32_t)));
  // The map is keyed by hash alone, so the full key is compared to keep a colliding pass from
  // getting another's layer.
  if (auto it = layers_.find(hash_); it != layers_.end() && it->second.key == key_) {
    it->second.last_use = ++use_counter_;
    return Found{it->second.layer, false};
  }
  // A pass met for the first time is only remembered; the second value turns true from the next
  // sighting on, so text shown once costs no layer. Hashes stay here after their layer is evicted,
  // so a returning pass can be rebuilt at once.
  if (seen_.insert(hash_).second) {
    if (seen_.size() > kMaxSeen) {
      seen_.clear();
      // The current pass is put back so that its next sighting still counts as a repeat.
      seen_.insert(hash_);
    }
    return Found{nullptr, false};
  }
  return Found{nullptr, true};
}

void TextLayerCache::store(std::shared_ptr<const TextLayer> layer) {
  if (!layer) return;
  const size_t bytes = layer->bytes();
  // A layer above a quarter of the budget is not kept, as it would push out too many others.
  if (bytes > kMaxBytes / 4) return;
  // An entry with the same hash has to go first: emplace would leave it in place, and its bytes
  // would be counted twice.
  if (auto it = layers_.find(hash_); it != layers_.end()) {
    bytes_ -= it->second.layer->bytes();
    layers_.erase(it);
  }
  // Evicts the least recently used layers until the new one fits; use_counter_ rises with each hit
  // and each store, so the smallest last_use is the oldest.
  while (!layers_.empty() && bytes_ + bytes > kMaxBytes) {
    auto oldest = std::min_element(
        layers_.begin(), layers_.end(),
        [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
    bytes_ -= oldest->second.layer->bytes();
    layers_.erase(oldest);
  }
  bytes_ += bytes;
  layers_.emplace(hash_, Entry{key_, std::move(layer), ++use_counter_});
}

}  // namespace vesperine
