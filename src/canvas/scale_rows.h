// Row kernels of draw_image_scaled, separable: a source row is filtered across into 16-bit
// lanes, two filtered rows are combined downwards into 8-bit pixels. Across, the weights have 7
// bits and the lanes 15 (at most 32640): four pixels take one byte multiply-add, and the
// combination downwards one rounded 16-bit multiply per lane.
// Internal to src/canvas.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "canvas/raster_rows.h"

namespace vesperine::raster {

#if VESPERINE_RASTER_AVX2

// filter_across, four pixels a step; returns how many pixels it did (the rest is left).
VESPERINE_AVX2 inline size_t filter_across_avx2(const uint8_t* src_row, const int32_t* col,
                                                const uint16_t* weights, size_t n,
                                                uint16_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const auto pair = [&](size_t i) {
    return _mm_loadl_epi64(
        reinterpret_cast<const __m128i*>(src_row + 4 * static_cast<size_t>(col[i])));
  };
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // Lane 0 holds pixels i and i + 1, lane 1 pixels i + 2 and i + 3 (8 source bytes each).
    const __m256i px = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_unpacklo_epi64(pair(i), pair(i + 1))),
        _mm_unpacklo_epi64(pair(i + 2), pair(i + 3)), 1);
    const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * i));
    const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * i + 16));
    // Weights of pixels i, i + 2 and of i + 1, i + 3, to match the unpacked halves.
    const __m256i w_even = _mm256_permute2x128_si256(wa, wb, 0x20);
    const __m256i w_odd = _mm256_permute2x128_si256(wa, wb, 0x31);
    const __m256i p_even = _mm256_mullo_epi16(_mm256_unpacklo_epi8(px, zero), w_even);
    const __m256i p_odd = _mm256_mullo_epi16(_mm256_unpackhi_epi8(px, zero), w_odd);
    const __m256i sum = _mm256_add_epi16(_mm256_unpacklo_epi64(p_even, p_odd),
                                         _mm256_unpackhi_epi64(p_even, p_odd));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), sum);
  }
  return i;
}

// The byte orders of filter_across_groups_avx2, one for each way four destination pixels can
// sit in their two 16-byte loads: pixels 0, 1 in the first load (lane 0), 2, 3 in the second
// (lane 1), each d = 0..2 pixels into its load; order 27 d0 + 9 d1 + 3 d2 + d3. Each pixel's four
// channels become byte pairs (left source byte, right source byte).
struct alignas(32) AcrossOrder {
  uint8_t bytes[32];
};
constexpr int kAcrossOrders = 81;
constexpr std::array<AcrossOrder, kAcrossOrders> make_across_orders() {
  std::array<AcrossOrder, kAcrossOrders> orders{};
  for (int order = 0; order < kAcrossOrders; ++order) {
    for (int p = 0; p < 4; ++p) {
      int d = order;
      for (int skip = p; skip < 3; ++skip) d /= 3;
      d %= 3;
      for (int c = 0; c < 4; ++c) {
        uint8_t* pair = orders[static_cast<size_t>(order)].bytes + 8 * p + 2 * c;
        pair[0] = static_cast<uint8_t>(4 * d + c);
        pair[1] = static_cast<uint8_t>(4 * (d + 1) + c);
      }
    }
  }
  return orders;
}
inline constexpr std::array<AcrossOrder, kAcrossOrders> kAcrossOrderTable = make_across_orders();

// filter_across for four pixels a step without gathering: two 16-byte loads of the source row
// (at pixels group[0] and group[1], group = group_source + i), byte order group[2], and one
// byte multiply-add by group_weight (per pixel (128 - w, w) four times). The pixels are taken
// less 128 (signed bytes) and the 128 x 128 added back. The same integers as filter_across;
// returns how many pixels it did.
VESPERINE_AVX2 inline size_t filter_across_groups_avx2(const uint8_t* src_row,
                                                       const int32_t* group_source,
                                                       const uint8_t* group_weight, size_t n,
                                                       uint16_t* out) {
  const __m256i sign = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i offset = _mm256_set1_epi16(128 * 128);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const int32_t* group = group_source + i;
    const __m128i first = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(src_row + 4 * static_cast<size_t>(group[0])));
    const __m128i second = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(src_row + 4 * static_cast<size_t>(group[1])));
    const __m256i px = _mm256_xor_si256(
        _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), sign);
    const __m256i order = _mm256_load_si256(
        reinterpret_cast<const __m256i*>(kAcrossOrderTable[static_cast<size_t>(group[2])].bytes));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group_weight + 8 * i));
    const __m256i sum = _mm256_maddubs_epi16(w, _mm256_shuffle_epi8(px, order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_add_epi16(sum, offset));
  }
  return i;
}

// combine_down on sixteen 16-bit lanes: a + round((b - a) x wy / 256), then >> 7. mulhrs
// gives (d x w + 2^14) >> 15, which for w = wy x 128 is (d x wy + 128) >> 8.
VESPERINE_AVX2 inline __m256i combine_lanes_avx2(const uint16_t* a, const uint16_t* b,
                                                 __m256i wy128) {
  const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i step = _mm256_mulhrs_epi16(_mm256_sub_epi16(vb, va), wy128);
  return _mm256_srli_epi16(_mm256_add_epi16(va, step), 7);
}

// combine_down, eight pixels a step; returns how many pixels it did.
VESPERINE_AVX2 inline size_t combine_down_avx2(const uint16_t* h0, const uint16_t* h1,
                                               uint32_t wy, size_t n, uint8_t* out) {
  const __m256i wy128 = _mm256_set1_epi16(static_cast<int16_t>(wy * 128));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i first = combine_lanes_avx2(h0 + 4 * i, h1 + 4 * i, wy128);
    const __m256i second = combine_lanes_avx2(h0 + 4 * i + 16, h1 + 4 * i + 16, wy128);
    // packus works per 128-bit lane: put the four quarters back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), packed);
  }
  return i;
}
#endif

// Across: for destination column i with source column c = col[i] and weights
// weights[8i..8i+7] = (128 - w) x 4, w x 4 (w in 0..127), each lane of out[4i..4i+3] is
// P(c) * (128 - w) + P(c + 1) * w (at most 32640).
inline void filter_across(const uint8_t* src_row, const int32_t* col, const uint16_t* weights,
                          size_t n, uint16_t* out, bool wide = false) {
  size_t i = 0;
#if VESPERINE_RASTER_AVX2
  if (wide) i = filter_across_avx2(src_row, col, weights, n, out);
#else
  (void)wide;
#endif
#if VESPERINE_RASTER_SSE2
  const __m128i zero = _mm_setzero_si128();
  for (; i + 2 <= n; i += 2) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src_row + 4 * static_cast<size_t>(col[i])));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src_row + 4 * static_cast<size_t>(col[i + 1])));
    const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * i));
    const __m128i wb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * i + 8));
    const __m128i pa = _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa);
    const __m128i pb = _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb);
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(pa, pb), _mm_unpackhi_epi64(pa, pb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), sum);
  }
#endif
  for (; i < n; ++i) {
    const uint8_t* p = src_row + 4 * static_cast<size_t>(col[i]);
    const uint32_t iwx = weights[8 * i];
    const uint32_t wx = weights[8 * i + 4];
    for (size_t k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint16_t>(p[k] * iwx + p[4 + k] * wx);
  }
}

// The tables of filter_across_groups_avx2 for the first n - n % 4 pixels, from filter_across's
// (see there): group_source n entries, group_weight 8 n bytes. False when some pair of pixels
// does not fit one load (a shrink across by about 2 or more, or a picture narrower than 4
// pixels): then filter_across does the row.
inline bool make_across_groups(const int32_t* col, const uint16_t* weights, size_t n,
                               int32_t image_width, int32_t* group_source, uint8_t* group_weight) {
  if (image_width < 4) return false;
  const size_t whole = n - n % 4;
  for (size_t i = 0; i < whole; i += 4) {
    int32_t order = 0;
    for (size_t pair = 0; pair < 2; ++pair) {
      const size_t at = i + 2 * pair;
      // The load must stay inside the row: it starts at most 4 pixels before the row's end.
      const int32_t base = std::min(col[at], image_width - 4);
      for (size_t q = 0; q < 2; ++q) {
        const int32_t d = col[at + q] - base;
        if (d < 0 || d > 2) return false;
        order = 3 * order + d;
      }
      group_source[i + pair] = base;
    }
    group_source[i + 2] = order;
    for (size_t px = i; px < i + 4; ++px) {
      for (size_t c = 0; c < 4; ++c) {
        group_weight[8 * px + 2 * c] = static_cast<uint8_t>(weights[8 * px]);
        group_weight[8 * px + 2 * c + 1] = static_cast<uint8_t>(weights[8 * px + 4]);
      }
    }
  }
  return true;
}

// Down: each lane v = h0 + ((h1 - h0) * wy + 128) >> 8 (rounded towards the nearer, halves up),
// the out byte v >> 7, for every lane of n pixels.
inline uint8_t combine_lane(int32_t a, int32_t b, int32_t wy) {
  return static_cast<uint8_t>((a + (((b - a) * wy + 128) >> 8)) >> 7);
}

inline void combine_down(const uint16_t* h0, const uint16_t* h1, uint32_t wy, size_t n,
                         uint8_t* out, bool wide = false) {
  size_t i = 0;
#if VESPERINE_RASTER_AVX2
  if (wide) i = combine_down_avx2(h0, h1, wy, n, out);
#else
  (void)wide;
#endif
#if VESPERINE_RASTER_SSE2
  // The signed products (b - a) x wy in 32-bit halves (no rounded multiply before SSSE3).
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(wy));
  const __m128i half = _mm_set1_epi32(128);
  auto lanes = [&](const uint16_t* a, const uint16_t* b) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), va);
    const __m128i lo = _mm_mullo_epi16(d, w);
    const __m128i hi = _mm_mulhi_epi16(d, w);
    const __m128i p0 = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), half), 8);
    const __m128i p1 = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), half), 8);
    return _mm_srli_epi16(_mm_add_epi16(va, _mm_packs_epi32(p0, p1)), 7);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i first = lanes(h0 + 4 * i, h1 + 4 * i);
    const __m128i second = lanes(h0 + 4 * i + 8, h1 + 4 * i + 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(first, second));
  }
#endif
  for (size_t k = 4 * i; k < 4 * n; ++k) out[k] = combine_lane(h0[k], h1[k], static_cast<int32_t>(wy));
}


// Box average across: for destination column i, the kx column sums (4 lanes each, from
// `sums`, which starts at source column `first`) from col[i] on, added and divided by the box
// size through the exact reciprocal m: (sum * m) >> 16.
template <int kx>
inline void box_across(const uint16_t* sums, const int32_t* col, size_t first, size_t n,
                       uint32_t m, uint8_t* out) {
  size_t i = 0;
#if VESPERINE_RASTER_SSE2
  // (sum * m) >> 16 is exactly the high half of the 16-bit product.
  const __m128i mv = _mm_set1_epi16(static_cast<int16_t>(m));
  auto box = [&](size_t at) {  // 4 lanes of one pixel's box sum, in the low half
    const uint16_t* b = sums + (static_cast<size_t>(col[at]) - first) * 4;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    __m128i sum = _mm_add_epi16(v, _mm_srli_si128(v, 8));  // columns 0 + 1 (and 2 + 3)
    if constexpr (kx == 3) {
      sum = _mm_add_epi16(_mm_move_epi64(sum), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 8)));
    } else if constexpr (kx == 4) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8));
      sum = _mm_add_epi16(sum, _mm_add_epi16(w, _mm_srli_si128(w, 8)));
    }
    return sum;
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i p01 = _mm_mulhi_epu16(_mm_unpacklo_epi64(box(i), box(i + 1)), mv);
    const __m128i p23 = _mm_mulhi_epu16(_mm_unpacklo_epi64(box(i + 2), box(i + 3)), mv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(p01, p23));
  }
#endif
  for (; i < n; ++i) {
    const uint16_t* b = sums + (static_cast<size_t>(col[i]) - first) * 4;
    // Four 16-bit lanes in one word: a box sum is at most 16 x 255, so lanes never carry.
    uint64_t sum = 0;
    for (int dx = 0; dx < kx; ++dx) {
      uint64_t v;
      std::memcpy(&v, b + 4 * dx, 8);
      sum += v;
    }
    // Two lanes at a time in 32-bit halves: sum * m stays below 2^32.
    constexpr uint64_t kLow = 0x0000FFFF0000FFFFull;
    const uint64_t rb = ((sum & kLow) * m) >> 16;
    const uint64_t ga = (((sum >> 16) & kLow) * m) >> 16;
    out[4 * i + 0] = static_cast<uint8_t>(rb);
    out[4 * i + 1] = static_cast<uint8_t>(ga);
    out[4 * i + 2] = static_cast<uint8_t>(rb >> 32);
    out[4 * i + 3] = static_cast<uint8_t>(ga >> 32);
  }
}

// The filtered pixels into the frame at weight a (1..256), alpha untouched.
inline void put_row(uint8_t* dst, const uint8_t* src, size_t n, uint32_t a) {
  if (a >= 256) {
    put_rgb(dst, src, n);
  } else {
    blend_image_uniform(dst, src, n, a);
  }
}

}  // namespace vesperine::raster
