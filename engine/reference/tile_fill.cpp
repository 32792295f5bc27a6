#include "engine/reference/tile_fill.h"

#include <cstdlib>
#include <limits>

namespace pixolo::reference {

MixCandidate BestMix(const TileFillInput& input, const TileBlocks& blocks,
                     const int32_t (&target)[3], int32_t divisor) {
  MixCandidate best;
  int32_t bestError = std::numeric_limits<int32_t>::max();
  auto compare = [&](const MixCandidate& candidate, const int32_t (&mix)[3]) {
    int32_t error = 0;
    for (int c = 0; c < 3; ++c) {
      const int32_t d = target[c] - mix[c];
      error += d * d;
    }
    if (error < bestError) {
      bestError = error;
      best = candidate;
    }
  };
  ForEachMixCandidate(input, blocks, divisor, compare);
  return best;
}

void FillTiles(const TileFillInput& input, DotPlane& tilePlane) {
  if (!input.tiles) return;
  const WorkGrid& workGrid = input.workGrid;
  const TileBlocks blocks = TileBlocksFor(input.interlace);
  const int32_t lines = blocks.height;

  for (int32_t y0 = 0; y0 < input.size.height; y0 += lines) {
    for (int32_t x0 = 0; x0 < input.size.width; x0 += kTileBlockWidth) {
      // Rows past the picture lie inside the grid and read as black.
      int32_t mean[3] = {0, 0, 0};
      for (int32_t dy = 0; dy < lines; ++dy)
        for (int32_t dx = 0; dx < kTileBlockWidth; ++dx)
          for (int c = 0; c < 3; ++c) mean[c] += workGrid[y0 + dy][x0 + dx][c];
      for (int c = 0; c < 3; ++c) mean[c] /= blocks.levels;

      int32_t flat = 0;
      // Bit 4 * dy + dx: the dot strays from the mean.
      uint32_t farDots = 0;
      for (int32_t dy = 0; dy < lines; ++dy) {
        for (int32_t dx = 0; dx < kTileBlockWidth; ++dx) {
          for (int c = 0; c < 3; ++c) {
            const int32_t distance = std::abs(workGrid[y0 + dy][x0 + dx][c] - mean[c]);
            if (distance <= kFlatSampleDistance) ++flat;
            if (distance > kNearSampleDistance) farDots |= 1u << (4 * dy + dx);
          }
        }
      }
      if (flat < blocks.flatMinimum) continue;

      // A single entry matching best leaves the block alone.
      const int32_t blockLevel = BestMix(input, blocks, mean, blocks.levels).level;
      if (blockLevel == 0 || blockLevel == blocks.levels) continue;

      // One candidate per column pair, shared by its two dots.
      MixCandidate chosen[4][2];
      for (int32_t dy = 0; dy < lines; ++dy) {
        for (int32_t dx = 0; dx < kTileBlockWidth; dx += 2) {
          const int32_t* left = workGrid[y0 + dy][x0 + dx];
          const int32_t* right = workGrid[y0 + dy][x0 + dx + 1];
          const int32_t sum[3] = {left[0] + right[0], left[1] + right[1], left[2] + right[2]};
          chosen[dy][dx / 2] = BestMix(input, blocks, sum, blocks.levels / 2);
        }
      }

      // Each dot takes the entry that its cell of the chosen level's pattern
      // selects, unless it strays from the block mean.
      for (int32_t dy = 0; dy < lines; ++dy) {
        for (int32_t dx = 0; dx < kTileBlockWidth; ++dx) {
          const MixCandidate& mix = chosen[dy][dx / 2];
          const int32_t cell = 4 * dy + dx;
          const int32_t entry = input.patternTable[mix.level][cell] == 1 ? mix.second : mix.first;
          const bool near = (farDots >> cell & 1) == 0;
          tilePlane[y0 + dy][x0 + dx] = near ? 256 + entry : 0;
        }
      }
    }
  }
}

}  // namespace pixolo::reference
