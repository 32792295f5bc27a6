// Filling flat blocks with dither patterns of two palette entries.
//
// A block is 4 dots wide and 4 lines high in interlaced mode, 2 lines high
// otherwise. A flat block whose mean colour is matched best by a mix of two
// entries (not by a single entry) is laid out dot pair by dot pair with the
// pattern of the level that pair's own best mix chose. Dots that stray more
// than 4 from the block mean stay free for the pair quantiser.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/image_converter.h"

namespace pixolo {

namespace {

struct Mix {
  int32_t first = 0;
  int32_t second = 0;
  int32_t level = 0;
};

struct MixSearch {
  const Palette& palette;
  const int32_t (&mixPairTable)[kPaletteEntries][kPaletteEntries];
  int32_t colourCount;
  int32_t pairThreshold;
  int32_t levels;  // N: dots per block
  int32_t middleLow;
  int32_t middleHigh;

  // The pair and level whose mix, ((N - k) * first + k * second) / divisor
  // per channel, lies nearest to `target` in squared error. Pairs are walked
  // by first entry, then second entry, then level; the first of equal errors
  // wins.
  Mix Best(const int32_t (&target)[3], int32_t divisor) const {
    Mix best;
    int32_t bestError = std::numeric_limits<int32_t>::max();
    for (int32_t i = 0; i < colourCount; ++i) {
      const auto& first = palette[i].rgb8;
      for (int32_t j = i; j < colourCount; ++j) {
        const auto& second = palette[j].rgb8;
        bool close = true;
        for (int c = 0; c < 3; ++c) {
          if (std::abs(first[c] - second[c]) > pairThreshold) close = false;
        }
        if (!close) continue;
        const bool everyLevel = mixPairTable[i][j] == 1;
        for (int32_t k = 0; k <= levels; ++k) {
          if (!everyLevel && (k < middleLow || k > middleHigh)) continue;
          int32_t error = 0;
          for (int c = 0; c < 3; ++c) {
            const int32_t mix = ((levels - k) * first[c] + k * second[c]) / divisor;
            const int32_t d = target[c] - mix;
            error += d * d;
          }
          if (error < bestError) {
            bestError = error;
            best = {i, j, k};
          }
        }
      }
    }
    return best;
  }
};

}  // namespace

void ImageConverter::FillTiles() {
  if (settings_.tiles == 0) return;

  const bool interlaced = settings_.interlace != 0;
  const int32_t blockHeight = interlaced ? 4 : 2;
  const int32_t levels = 4 * blockHeight;
  const MixSearch search{palette,
                         mixPairTable,
                         settings_.colourCount,
                         pairThreshold,
                         levels,
                         levels / 2 - 1,
                         levels / 2 + 1};
  const int32_t flatMinimum = 6 * blockHeight;

  for (int32_t y0 = 0; y0 < height; y0 += blockHeight) {
    for (int32_t x0 = 0; x0 < width; x0 += 4) {
      // Rows past the picture lie inside the grid and read as black.
      int32_t mean[3] = {0, 0, 0};
      for (int32_t dy = 0; dy < blockHeight; ++dy)
        for (int32_t dx = 0; dx < 4; ++dx)
          for (int c = 0; c < 3; ++c) mean[c] += workGrid[y0 + dy][x0 + dx][c];
      for (int c = 0; c < 3; ++c) mean[c] /= 4 * blockHeight;

      int32_t flat = 0;
      for (int32_t dy = 0; dy < blockHeight; ++dy)
        for (int32_t dx = 0; dx < 4; ++dx)
          for (int c = 0; c < 3; ++c)
            if (std::abs(workGrid[y0 + dy][x0 + dx][c] - mean[c]) <= 32) ++flat;
      if (flat < flatMinimum) continue;

      const int32_t blockLevel = search.Best(mean, levels).level;
      if (blockLevel == 0 || blockLevel == levels) continue;

      Mix chosen[4][4];
      for (int32_t dy = 0; dy < blockHeight; ++dy) {
        for (int32_t dx = 0; dx < 4; dx += 2) {
          const int32_t* left = workGrid[y0 + dy][x0 + dx];
          const int32_t* right = workGrid[y0 + dy][x0 + dx + 1];
          const int32_t sum[3] = {left[0] + right[0], left[1] + right[1], left[2] + right[2]};
          chosen[dy][dx] = chosen[dy][dx + 1] = search.Best(sum, levels / 2);
        }
      }

      for (int32_t dy = 0; dy < blockHeight; ++dy) {
        for (int32_t dx = 0; dx < 4; ++dx) {
          const Mix& mix = chosen[dy][dx];
          const int32_t entry = patternTable[mix.level][4 * dy + dx] == 1 ? mix.second : mix.first;
          const int32_t* dot = workGrid[y0 + dy][x0 + dx];
          bool near = true;
          for (int c = 0; c < 3; ++c) {
            if (std::abs(dot[c] - mean[c]) > 4) near = false;
          }
          tilePlane[y0 + dy][x0 + dx] = near ? 256 + entry : 0;
        }
      }
    }
  }
}

}  // namespace pixolo
