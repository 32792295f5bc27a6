#include "engine/screen_placement.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/bitmap_header.h"

namespace pixolo {

namespace {

int32_t ScreenLines(bool interlace) { return interlace ? kPlaneHeight : kNonInterlacedMaxHeight; }

// Moves the first `bytes` bytes of display rows 0 to rows - 1 down by `down`
// rows and right by `right` bytes, and zeroes what they leave. `rowAt(r)` is
// the first byte of display row r. The rows are taken bottom first, so that
// none is overwritten before it has moved; the parts of the planes outside
// the picture are zero on entry.
template <typename RowAt>
void MoveRows(RowAt rowAt, int32_t rows, std::size_t bytes, int32_t down, std::size_t right) {
  for (int32_t r = rows - 1; r >= 0; --r) {
    uint8_t* to = rowAt(r + down);
    std::memmove(to + right, rowAt(r), bytes);
    std::memset(to, 0, right);
  }
  for (int32_t r = 0; r < std::min(down, rows); ++r) std::memset(rowAt(r), 0, bytes);
}

}  // namespace

ScreenPlacement KeptOnScreen(ScreenPlacement placement, PictureSize size, bool interlace) {
  return {std::clamp(placement.left, 0, std::max(kPlaneWidth - size.width, 0)),
          std::clamp(placement.top, 0, std::max(ScreenLines(interlace) - size.height, 0))};
}

ScreenPlacement PlaceOnScreen(ScreenPlacement placement, PictureSize size, bool interlace,
                              IndexPlane& indexPlane, BitmapBuffer& previewBitmap,
                              BitmapBuffer& checkBitmap) {
  using namespace bitmap_header;
  const ScreenPlacement at = KeptOnScreen(placement, size, interlace);
  WriteInt32(checkBitmap.data() + kWidthField, kPlaneWidth);
  WriteInt32(checkBitmap.data() + kHeightField, ScreenLines(interlace));
  if (at == ScreenPlacement{}) return at;

  const int32_t rowsPerLine = interlace ? 1 : 2;
  const int32_t rows = size.height * rowsPerLine;
  const int32_t down = at.top * rowsPerLine;
  const auto width = static_cast<std::size_t>(size.width);
  const auto left = static_cast<std::size_t>(at.left);
  MoveRows([&](int32_t r) { return indexPlane[r]; }, rows, width, down, left);
  // The preview's display row r is stored row 423 - r, 3 bytes a dot.
  uint8_t* pixels = previewBitmap.data() + kBitmapHeaderSize;
  MoveRows(
      [&](int32_t r) {
        return pixels + static_cast<std::size_t>(kPlaneHeight - 1 - r) * kPreviewRowBytes;
      },
      rows, 3 * width, down, 3 * left);
  return at;
}

}  // namespace pixolo
