// The fields of a 54-byte bitmap file header that the loader and the check
// bitmap writer read and write, all little-endian.
#pragma once

#include <cstdint>

namespace pixolo::bitmap_header {

inline constexpr int kFileSizeField = 2;
inline constexpr int kDataOffsetField = 10;
inline constexpr int kInfoHeaderSizeField = 14;
inline constexpr int kWidthField = 18;
inline constexpr int kHeightField = 22;
inline constexpr int kBitsPerPixelField = 28;
inline constexpr int kCompressionField = 30;
inline constexpr int kImageSizeField = 34;

inline uint32_t ReadUint32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline int32_t ReadInt32(const uint8_t* p) { return static_cast<int32_t>(ReadUint32(p)); }

inline uint16_t ReadUint16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline void WriteInt32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace pixolo::bitmap_header
