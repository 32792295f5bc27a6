// Palette indices for pairs of dots, and the preview painted from them.
#include "engine/image_converter.h"

#include <limits>

namespace pixolo {
namespace {

// The palette entry below `count` closest to (r, g, b) in squared RGB
// distance; on a tie the lowest index wins.
int32_t NearestEntry(const Palette& palette, int32_t count, int32_t r, int32_t g, int32_t b) {
  int32_t best = 0;
  int32_t bestDistance = std::numeric_limits<int32_t>::max();
  for (int32_t i = 0; i < count; ++i) {
    const auto& rgb = palette[static_cast<std::size_t>(i)].rgb8;
    const int32_t dr = r - rgb[0];
    const int32_t dg = g - rgb[1];
    const int32_t db = b - rgb[2];
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace

void ImageConverter::QuantisePairs() {
  const int32_t count = settings_.colourCount;
  const bool interlaced = settings_.interlace != 0;
  for (int32_t o = 0; o < height; ++o) {
    for (int32_t x = 0; x < width; x += 2) {
      // Even rows lead with the left dot of the pair, odd rows with the right.
      const int32_t t = x ^ (o & 1);
      const int32_t p = t ^ 1;
      const int32_t* firstDot = workGrid[o][t];
      const int32_t* partnerDot = workGrid[o][p];

      int32_t first = NearestEntry(palette, count, firstDot[kRed], firstDot[kGreen], firstDot[kBlue]);

      // Part of the first dot's error goes to its partner; the division
      // truncates toward zero.
      const int32_t weight = carryWeightPlane[o][p];
      const auto& chosen = palette[static_cast<std::size_t>(first)].rgb8;
      int32_t target[3];
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t carried = (firstDot[c] - chosen[static_cast<std::size_t>(c)]) * weight / 256;
        target[c] = partnerDot[c] + carried;
      }
      int32_t second = NearestEntry(palette, count, target[0], target[1], target[2]);

      // Dots claimed by the tile fill keep the tile fill's index.
      if (tilePlane[o][t] >= 256) first = tilePlane[o][t] - 256;
      if (tilePlane[o][p] >= 256) second = tilePlane[o][p] - 256;

      if (interlaced) {
        indexPlane[o][t] = static_cast<uint8_t>(first);
        indexPlane[o][p] = static_cast<uint8_t>(second);
      } else {
        for (int32_t row = 2 * o; row <= 2 * o + 1; ++row) {
          indexPlane[row][t] = static_cast<uint8_t>(first);
          indexPlane[row][p] = static_cast<uint8_t>(second);
        }
      }
    }
  }
}

void ImageConverter::RenderPreview() {
  const int32_t rows = settings_.interlace != 0 ? height : 2 * height;
  for (int32_t r = 0; r < rows; ++r) {
    // Stored bottom-up: display row 0 is the last row of the buffer.
    const std::size_t rowStart = static_cast<std::size_t>(kBitmapHeaderSize) +
                                 static_cast<std::size_t>(kPlaneHeight - 1 - r) * kPreviewRowBytes;
    for (int32_t c = 0; c < width; ++c) {
      const auto& rgb = palette[indexPlane[r][c]].rgb8;
      const std::size_t at = rowStart + 3 * static_cast<std::size_t>(c);
      previewBitmap[at] = static_cast<uint8_t>(rgb[2]);
      previewBitmap[at + 1] = static_cast<uint8_t>(rgb[1]);
      previewBitmap[at + 2] = static_cast<uint8_t>(rgb[0]);
    }
  }
}

}  // namespace pixolo
