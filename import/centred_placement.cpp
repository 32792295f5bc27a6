// The placement of a fitted picture (import/fitted_geometry.h), apart from
// the fitting, which only the decoding module needs: the programs place
// every imported picture themselves.
#include <algorithm>
#include <cstddef>

#include "import/fitted_geometry.h"

namespace pixolo {

namespace {

constexpr int32_t kScreenWidth = 512;   // dots
constexpr int32_t kScreenHeight = 424;  // lines interlaced; half as many without

// The imported bitmap file's header: its width and height, little-endian.
constexpr std::size_t kWidthField = 18;
constexpr std::size_t kHeightField = 22;
constexpr std::size_t kHeaderSize = 54;

int32_t ReadLittle32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

FittedPlacement CentredPlacement(FittedSize size, bool interlace, int32_t dotsPerByte) {
  const int32_t screenLines = interlace ? kScreenHeight : kScreenHeight / 2;
  const int32_t lineStep = interlace ? 2 : 1;
  const int32_t byteDots = std::max(dotsPerByte, 1);
  const int32_t left = std::max(kScreenWidth - size.width, 0) / 2;
  const int32_t top = std::max(screenLines - size.lines, 0) / 2;
  return {left / byteDots * byteDots, top / lineStep * lineStep};
}

FittedPlacement CentredPlacement(const ImportedBitmap& picture, bool interlace,
                                 int32_t dotsPerByte) {
  if (picture.file.size() < kHeaderSize) return {};
  return CentredPlacement({ReadLittle32(picture.file.data() + kWidthField),
                           ReadLittle32(picture.file.data() + kHeightField)},
                          interlace, dotsPerByte);
}

}  // namespace pixolo
