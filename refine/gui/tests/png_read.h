// Reading back the PNG pictures the kit writes (tests only).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/kit/graphics.h"

namespace rivanow_test {

// A PNG of the kit's writer (8-bit RGB, not interlaced) read back; false when the file is
// not one.
inline bool Read_Png(const std::string& file, kit::Image& im) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives an empty string, which the signature test turns into false.
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 8 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  auto be32 = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
  };
  std::string idat;
  int width = 0, height = 0;
  // A chunk takes 12 bytes beyond its data: length, type and a checksum that is stepped over. With
  // len 13 the next chunk starts 25 bytes on.
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint32_t len = be32(at);
    if (at + 12 + len > b.size()) return false;
    const std::string type = b.substr(at + 4, 4);
    if (type == "IHDR") {
      width = static_cast<int>(be32(at + 8));
      height = static_cast<int>(be32(at + 12));
      if (b[at + 16] != 8 || b[at + 17] != 2 || b[at + 20] != 0) return false;
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks, so the pieces are joined in
      // file order before inflating.
      idat += b.substr(at + 8, len);
    }
    at += 12 + len;
  }
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  // Each row carries one filter byte in front: a picture 2 wide and 3 high has row 6 and inflates
  // to 21 bytes.
  std::vector<unsigned char> raw((row + 1) * static_cast<std::size_t>(height));
  uLongf n = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &n, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())) != Z_OK ||
      n != raw.size())
    return false;
  // Failures above leave im untouched; an unknown filter type below returns false with im already
  // resized and partly filled.
  im.width = width;
  im.height = height;
  im.rgb.assign(row * static_cast<std::size_t>(height), 0);
  // Undoing a filter needs the finished bytes to the left and in the row above, so rows go down
  // and bytes go right.
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = &raw[static_cast<std::size_t>(y) * (row + 1)];
    std::uint8_t* dst = &im.rgb[static_cast<std::size_t>(y) * row];
    const std::uint8_t* up = y > 0 ? dst - row : nullptr;
    for (std::size_t i = 0; i < row; ++i) {
      const int a = i >= 3 ? dst[i - 3] : 0, u = up ? up[i] : 0, c = (up && i >= 3) ? up[i - 3] : 0;
      int v = src[1 + i];
      switch (src[0]) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += u; break;
        case 3: v += (a + u) / 2; break;
        case 4: {
          // Takes the neighbour nearest to p, ties favouring a, then u. With a 50, u 60, c 40, p
          // is 70 and the distances are 20, 10, 30, so u is added.
          const int p = a + u - c, pa = std::abs(p - a), pb = std::abs(p - u), pc = std::abs(p - c);
          v += (pa <= pb && pa <= pc) ? a : (pb <= pc ? u : c);
          break;
        }
        default: return false;
      }
      dst[i] = static_cast<std::uint8_t>(v & 0xFF);
    }
  }
  return true;
}

// The pixels of a picture that are not white.
inline std::size_t Coloured_Pixels(const kit::Image& im) {
  std::size_t n = 0;
  for (std::size_t p = 0; p + 2 < im.rgb.size(); p += 3) n += !(im.rgb[p] == 255 && im.rgb[p + 1] == 255 && im.rgb[p + 2] == 255);
  return n;
}

}  // namespace rivanow_test
