#include "engine/reference/pair_quantiser.h"

#include <limits>

namespace pixolo::reference {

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

void QuantiseRow(const PairQuantiserInput& input, int32_t o, int32_t firstColumn,
                 IndexPlane& indexPlane) {
  const Palette& palette = input.palette;
  for (int32_t x = firstColumn; x < input.size.width; x += 2) {
    // Even rows lead with the left dot of the pair, odd rows with the right.
    const int32_t t = x ^ (o & 1);
    const int32_t p = t ^ 1;
    const int32_t* firstDot = input.workGrid[o][t];
    const int32_t* partnerDot = input.workGrid[o][p];

    int32_t first =
        NearestEntry(palette, input.colourCount, firstDot[kRed], firstDot[kGreen], firstDot[kBlue]);

    // Part of the first dot's error goes to its partner; the division
    // truncates toward zero.
    const int32_t weight = input.carryWeightPlane[o][p];
    const auto& chosen = palette[static_cast<std::size_t>(first)].rgb8;
    int32_t target[3];
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t carried = (firstDot[c] - chosen[static_cast<std::size_t>(c)]) * weight / 256;
      target[c] = partnerDot[c] + carried;
    }
    int32_t second = NearestEntry(palette, input.colourCount, target[0], target[1], target[2]);

    // Dots claimed by the tile fill keep the tile fill's index.
    if (input.tilePlane[o][t] >= 256) first = input.tilePlane[o][t] - 256;
    if (input.tilePlane[o][p] >= 256) second = input.tilePlane[o][p] - 256;

    if (input.interlace) {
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

void QuantisePairs(const PairQuantiserInput& input, IndexPlane& indexPlane) {
  for (int32_t o = 0; o < input.size.height; ++o) QuantiseRow(input, o, 0, indexPlane);
}

}  // namespace pixolo::reference
