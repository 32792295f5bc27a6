// The distance table and the weighted histogram on the 512-colour cube.
#include <cmath>
#include <cstdlib>

#include "engine/image_converter.h"

namespace pixolo {

namespace {

constexpr int32_t kModeB = 1;
constexpr int32_t kModeC = 2;
constexpr int32_t kModeD = 3;

// The weight that replaces a bin's dot count.
int32_t WeightOf(int32_t count, int32_t paletteMode) {
  const double x = static_cast<double>(count);
  switch (paletteMode) {
    case kModeB: {
      // The fifth power is built by four multiplications, left to right.
      double power = x * x;
      power = power * x;
      power = power * x;
      power = power * x;
      return static_cast<int32_t>(std::log(power + 1.0) * 100.0);
    }
    case kModeC:
      return static_cast<int32_t>(std::sqrt(x) * 100.0);
    default:  // A and D weigh the raw count
      return count;
  }
}

}  // namespace

void ImageConverter::BuildColourStatistics() {
  const int32_t paletteMode = settings().paletteMode;

  const int32_t kind = paletteMode == kModeD ? 1 : 0;
  for (int32_t i = 0; i < kCubeColours && kind != distanceTableKind_; ++i) {
    const int32_t ri = i >> 6, gi = (i >> 3) & 7, bi = i & 7;
    for (int32_t j = 0; j < kCubeColours; ++j) {
      const int32_t dr = ri - (j >> 6);
      const int32_t dg = gi - ((j >> 3) & 7);
      const int32_t db = bi - (j & 7);
      if (paletteMode == kModeD) {
        distanceTable[i][j] = std::abs(dr) + std::abs(dg) + std::abs(db);
      } else {
        distanceTable[i][j] = dr * dr * dr * dr + dg * dg * dg * dg + db * db * db * db;
      }
    }
  }

  distanceTableKind_ = kind;

  // Counted in four partial histograms, so that runs of one colour do not
  // wait on their own increments.
  int32_t partial[4][kCubeColours] = {};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t* cell = workGrid[y][x];
      const int32_t bin = (cell[kRed] >> 5) * 64 + (cell[kGreen] >> 5) * 8 + (cell[kBlue] >> 5);
      ++partial[x & 3][bin];
    }
  }
  for (int32_t bin = 0; bin < kCubeColours; ++bin) {
    histogram[bin] = partial[0][bin] + partial[1][bin] + partial[2][bin] + partial[3][bin];
  }

  for (int32_t& bin : histogram) bin = WeightOf(bin, paletteMode);
}

}  // namespace pixolo
