// The stage's choice of kernel, and the preview.
#include "engine/pair_quantiser.h"

#include <bit>
#include <cstring>

namespace pixolo {

void QuantisePairs(const PairQuantiserInput& input, IndexPlane& indexPlane, VectorLevel level) {
  KernelsFor(level).quantisePairs(input, indexPlane);
}

void RenderPreview(const IndexPlane& indexPlane, const Palette& palette, bool interlace,
                   PictureSize size, BitmapBuffer& previewBitmap) {
  const int32_t width = size.width;
  // Each entry's blue, green and red as the first three bytes of a word; a
  // dot is written as four bytes, the fourth overwritten by the next dot.
  uint32_t colours[kPaletteEntries];
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    const auto& rgb = palette[static_cast<std::size_t>(i)].rgb8;
    colours[i] = static_cast<uint32_t>(rgb[2]) | static_cast<uint32_t>(rgb[1]) << 8 |
                 static_cast<uint32_t>(rgb[0]) << 16;
  }
  const int32_t rows = interlace ? size.height : 2 * size.height;
  for (int32_t r = 0; r < rows; ++r) {
    // Stored bottom-up: display row 0 is the last row of the buffer.
    uint8_t* row = previewBitmap.data() + kBitmapHeaderSize +
                   static_cast<std::size_t>(kPlaneHeight - 1 - r) * kPreviewRowBytes;
    const uint8_t* indices = indexPlane[r];
    int32_t c = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Words in memory order blue, green, red, then a zero that the next
      // dot replaces; the last dot of the row is written byte by byte.
      for (; c + 1 < width; ++c) {
        const uint32_t bgr = colours[indices[c] & 15];
        std::memcpy(row + 3 * c, &bgr, 4);
      }
    }
    for (; c < width; ++c) {
      const auto& rgb = palette[indices[c]].rgb8;
      uint8_t* at = row + 3 * c;
      at[0] = static_cast<uint8_t>(rgb[2]);
      at[1] = static_cast<uint8_t>(rgb[1]);
      at[2] = static_cast<uint8_t>(rgb[0]);
    }
  }
}

}  // namespace pixolo
