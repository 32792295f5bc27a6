#include "engine/colour_statistics.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pixolo {

namespace {

// The weight that replaces a bin's dot count.
int32_t WeightOf(int32_t count, PaletteMode mode) {
  const double x = static_cast<double>(count);
  switch (mode) {
    case PaletteMode::kB: {
      // The fifth power is built by four multiplications, left to right.
      double power = x * x;
      power = power * x;
      power = power * x;
      power = power * x;
      return static_cast<int32_t>(std::log(power + 1.0) * 100.0);
    }
    case PaletteMode::kC:
      return static_cast<int32_t>(std::sqrt(x) * 100.0);
    case PaletteMode::kA:
    case PaletteMode::kD:
    case PaletteMode::kE:
      break;
  }
  return count;  // A and D weigh the raw count
}

}  // namespace

DistanceMeasure DistanceMeasureOf(PaletteMode mode) {
  return mode == PaletteMode::kD ? DistanceMeasure::kLevelSteps : DistanceMeasure::kFourthPowers;
}

void BuildDistanceTable(DistanceMeasure measure, DistanceTable& distanceTable) {
  // A channel's part of a distance depends on its two levels alone: each
  // row is the sum of three rows of this small table, eight entries at a
  // time.
  int32_t part[8][8];
  for (int32_t a = 0; a < 8; ++a) {
    for (int32_t b = 0; b < 8; ++b) {
      const int32_t d = a - b;
      part[a][b] = measure == DistanceMeasure::kLevelSteps ? std::abs(d) : d * d * d * d;
    }
  }
  for (int32_t i = 0; i < kCubeColours; ++i) {
    const int32_t* red = part[i >> 6];
    const int32_t* green = part[(i >> 3) & 7];
    const int32_t* blue = part[i & 7];
    int32_t* row = distanceTable[i];
    for (int32_t r = 0; r < 8; ++r) {
      for (int32_t g = 0; g < 8; ++g) {
        const int32_t base = red[r] + green[g];
        int32_t* out = row + r * 64 + g * 8;
        for (int32_t b = 0; b < 8; ++b) out[b] = base + blue[b];
      }
    }
  }
}

void BuildHistogram(const WorkGrid& workGrid, PictureSize size, PaletteMode mode,
                    Histogram& histogram) {
  // Counted in four partial histograms, so that runs of one colour do not
  // wait on their own increments.
  int32_t partial[4][kCubeColours] = {};
  for (int32_t y = 0; y < size.height; ++y) {
    for (int32_t x = 0; x < size.width; ++x) {
      const int32_t* cell = workGrid[y][x];
      const int32_t bin = (cell[kRed] >> 5) * 64 + (cell[kGreen] >> 5) * 8 + (cell[kBlue] >> 5);
      ++partial[x & 3][bin];
    }
  }
  for (int32_t bin = 0; bin < kCubeColours; ++bin) {
    const int32_t count = partial[0][bin] + partial[1][bin] + partial[2][bin] + partial[3][bin];
    histogram[bin] = WeightOf(count, mode);
  }
}

}  // namespace pixolo
