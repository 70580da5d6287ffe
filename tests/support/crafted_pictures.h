// Tiny picture files that declare huge canvases, written byte by byte: what a damaged or hostile
// file looks like to the picture loader. Shared by the media tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesperine::test {

namespace crafted_detail {

inline void put_le(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace crafted_detail

// A valid lossless WebP of w x h transparent black pixels in a few dozen bytes: every code has
// one symbol, so no pixel takes a bit, and decoding it whole takes seconds.
inline std::string tiny_webp_canvas(uint32_t w, uint32_t h) {
  std::vector<int> bits;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bits.push_back((v >> i) & 1);
  };
  put(0x2f, 8);
  put(w - 1, 14);
  put(h - 1, 14);
  put(0, 1);  // alpha hint
  put(0, 3);  // version
  put(0, 1);  // no transform
  put(0, 1);  // no colour cache
  put(0, 1);  // one code group
  for (int code = 0; code < 5; ++code) {
    put(1, 1);  // simple code
    put(0, 1);  // one symbol
    put(0, 1);  // of one bit
    put(0, 1);  // symbol 0
  }
  while (bits.size() % 8 != 0) bits.push_back(0);
  std::string data;
  for (size_t i = 0; i < bits.size(); i += 8) {
    int byte = 0;
    for (int j = 0; j < 8; ++j) byte |= bits[i + j] << j;
    data.push_back(static_cast<char>(byte));
  }
  if (data.size() % 2 != 0) data.push_back('\0');
  std::string chunk = "VP8L";
  crafted_detail::put_le(chunk, data.size(), 4);
  chunk += data;
  std::string out = "RIFF";
  crafted_detail::put_le(out, 4 + chunk.size(), 4);
  out += "WEBP" + chunk;
  return out;
}

// A little-endian TIFF declaring a w x h grey picture in one deflate strip of 64 bytes.
inline std::string tiny_tiff_canvas(uint32_t w, uint32_t h) {
  using crafted_detail::put_le;
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const Entry entries[] = {
      {256, 4, w}, {257, 4, h}, {258, 3, 8},   {259, 3, 8},   {262, 3, 1},
      {273, 4, 0}, {277, 3, 1}, {278, 4, h},   {279, 4, 64},
  };
  const uint32_t count = sizeof entries / sizeof entries[0];
  const uint32_t data_offset = 8 + 2 + count * 12 + 4;
  std::string out = "II";
  put_le(out, 42, 2);
  put_le(out, 8, 4);
  put_le(out, count, 2);
  for (const Entry& e : entries) {
    put_le(out, e.tag, 2);
    put_le(out, e.type, 2);
    put_le(out, 1, 4);
    put_le(out, e.tag == 273 ? data_offset : e.value, 4);
  }
  put_le(out, 0, 4);
  out.append(64, '\x5a');
  return out;
}

}  // namespace vesperine::test
