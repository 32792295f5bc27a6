#include "tests/support/bitmap_file.h"

#include <algorithm>

namespace pixolo::test {

namespace {

void Put(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> MakeBmp(const BmpHeader& header, const std::function<Rgb(int x, int y)>& pixel) {
  const int w = std::clamp(header.width < 0 ? -header.width : header.width, 0, 512);
  const int h = std::clamp(header.height < 0 ? -header.height : header.height, 0, 424);
  const uint32_t dataOffset = header.dataOffset ? header.dataOffset : 14 + header.infoHeaderSize;
  const std::size_t stride = static_cast<std::size_t>((w * 3 + 3) & ~3);
  // A data offset far past the headers only makes sense for broken files:
  // those get their headers and nothing else.
  const bool pixelsFollow = dataOffset >= 14 + header.infoHeaderSize && dataOffset <= (1u << 20);
  const std::size_t headerBytes = pixelsFollow ? dataOffset : 14 + header.infoHeaderSize;
  std::vector<uint8_t> bytes(headerBytes + stride * h, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
  Put(bytes, 10, dataOffset, 4);
  Put(bytes, 14, header.infoHeaderSize, 4);
  Put(bytes, 18, static_cast<uint32_t>(header.width), 4);
  Put(bytes, 22, static_cast<uint32_t>(header.height), 4);
  Put(bytes, 26, 1, 2);
  Put(bytes, 28, header.bitsPerPixel, 2);
  Put(bytes, 30, header.compression, 4);
  Put(bytes, 34, static_cast<uint32_t>(stride * h), 4);
  Put(bytes, 38, header.pixelsPerMetre, 4);
  Put(bytes, 42, header.pixelsPerMetre, 4);
  if (!pixelsFollow) return bytes;
  for (int y = 0; y < h; ++y) {
    const std::size_t row = dataOffset + static_cast<std::size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const Rgb c = pixel(x, y);
      bytes[row + 3 * x] = c.b;
      bytes[row + 3 * x + 1] = c.g;
      bytes[row + 3 * x + 2] = c.r;
    }
  }
  return bytes;
}

std::vector<uint8_t> MakeBmp(int32_t width, int32_t height,
                             const std::function<Rgb(int x, int y)>& pixel) {
  BmpHeader header;
  header.width = width;
  header.height = height;
  return MakeBmp(header, pixel);
}

}  // namespace pixolo::test
