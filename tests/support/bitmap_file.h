// Bitmap files built from a few numbers, for the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pixolo::test {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The header fields of a 24-bit bitmap file, with the usual values.
struct BmpHeader {
  int32_t width = 8;
  int32_t height = 8;  // positive: rows stored bottom-up
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;
  uint32_t infoHeaderSize = 40;
  // 0 means "right after the headers": 14 + infoHeaderSize.
  uint32_t dataOffset = 0;
  uint32_t pixelsPerMetre = 2835;  // both resolutions
};

// Builds a bitmap file. `pixel(x, y)` gives the colour of picture row y
// (0 = top) and column x; rows are stored bottom-up without padding beyond
// what a width that is a multiple of 4 needs (none). The pixel data is
// written for |height| rows of |width| pixels whatever the header says,
// clamped to at most 512 x 424.
std::vector<uint8_t> MakeBmp(const BmpHeader& header, const std::function<Rgb(int x, int y)>& pixel);
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height,
                             const std::function<Rgb(int x, int y)>& pixel);

}  // namespace pixolo::test
