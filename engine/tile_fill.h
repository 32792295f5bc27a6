// Filling flat blocks with dither patterns of two palette entries: the rule.
//
// The picture is cut into blocks 4 dots wide and H lines high (4 lines
// interlaced, 2 otherwise). A block is flat when enough of its channel
// samples lie near the block's mean colour. A flat block whose mean is
// matched best by a mix of two entries (not by a single entry) is laid out
// dot pair by dot pair: each pair of neighbouring dots on a block line
// searches its own best mix, and its two dots take the entries that the
// pattern of that mix's level selects. Dots that stray from the block mean
// stay free for the pair quantiser.
//
// Both searches walk the same candidates (ForEachMixCandidate): every pair of
// entries i <= j close enough to be mixed, and every level k of that pair the
// mix-pair table allows. A candidate's mix is ((N - k) * first + k * second)
// / divisor per channel, N the dots of a block; the block mean is matched
// with divisor N, a dot pair's sum with divisor N / 2. The first candidate of
// least squared error wins.
//
// The plain tile fill is reference::FillTiles; the AVX2 filler is
// tile_fill_avx2.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "engine/planes.h"
#include "engine/vector_dispatch.h"

namespace pixolo {

inline constexpr int32_t kTileBlockWidth = 4;
// A channel sample within this of its block's mean counts towards the block's
// flatness.
inline constexpr int32_t kFlatSampleDistance = 32;
// A block is flat when at least this many samples per block line count (of
// 12: four dots of three channels), half of them.
inline constexpr int32_t kFlatSamplesPerLine = 6;
// A dot of a tiled block takes its pattern's entry only when every channel
// lies within this of the block mean; otherwise it stays free.
inline constexpr int32_t kNearSampleDistance = 4;

// The tile fill's limit on the channel difference of two mixable entries,
// for `colourCount` entries: just below 256 * sqrt(2) / sqrt(colourCount),
// so that 2 colours give 255 and 8 give 127.
int32_t PairThresholdFor(int32_t colourCount);

// The blocks of one mode.
struct TileBlocks {
  int32_t height;       // H: block lines
  int32_t levels;       // N = 4 H, the dots of a block: levels 0..N
  int32_t middleLow;    // the middle levels N / 2 - 1 .. N / 2 + 1, whose
  int32_t middleHigh;   // patterns are checkerboards
  int32_t flatMinimum;  // the flat samples a block needs
};

constexpr TileBlocks TileBlocksFor(bool interlace) {
  const int32_t height = interlace ? 4 : 2;
  const int32_t levels = kTileBlockWidth * height;
  return {height, levels, levels / 2 - 1, levels / 2 + 1, kFlatSamplesPerLine * height};
}

// What the tile fill reads.
struct TileFillInput {
  const WorkGrid& workGrid;  // red, green and blue of every dot
  PictureSize size;          // the blocks cover the picture
  bool tiles;                // off: the stage writes nothing
  bool interlace;            // the block height
  int32_t colourCount;
  const Palette& palette;  // rgb8 of entries 0 .. colourCount - 1
  const MixPairTable& mixPairTable;
  const PatternTable& patternTable;
  int32_t pairThreshold;  // PairThresholdFor(colourCount)
};

// A candidate of the searches: `level` shares of entry `second` and the rest
// of entry `first`.
struct MixCandidate {
  int32_t first = 0;
  int32_t second = 0;
  int32_t level = 0;
};

// Whether two entries' colours are close enough to be mixed.
[[gnu::always_inline]] inline bool Mixable(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b,
                    int32_t pairThreshold) {
  for (int c = 0; c < 3; ++c) {
    const int32_t difference = a[c] > b[c] ? a[c] - b[c] : b[c] - a[c];
    if (difference > pairThreshold) return false;
  }
  return true;
}

// The candidate walk: calls visit(candidate, mix) for every candidate in the
// order of the search, `mix` its colour for `divisor`.
template <typename Visit>
void ForEachMixCandidate(const TileFillInput& input, const TileBlocks& blocks, int32_t divisor,
                         Visit&& visit) {
  for (int32_t i = 0; i < input.colourCount; ++i) {
    const auto& first = input.palette[i].rgb8;
    for (int32_t j = i; j < input.colourCount; ++j) {
      const auto& second = input.palette[j].rgb8;
      if (!Mixable(first, second, input.pairThreshold)) continue;
      const bool everyLevel = input.mixPairTable[i][j] == 1;
      for (int32_t k = 0; k <= blocks.levels; ++k) {
        if (!everyLevel && (k < blocks.middleLow || k > blocks.middleHigh)) continue;
        int32_t mix[3];
        for (int c = 0; c < 3; ++c) mix[c] = ((blocks.levels - k) * first[c] + k * second[c]) / divisor;
        visit(MixCandidate{i, j, k}, mix);
      }
    }
  }
}

// Working space of the AVX2 filler: for each of its two searches, cells of
// the target space, each with the list of candidates that can be nearest to
// a target in the cell, made on first use in each conversion (about 290 KB).
struct TileFillSpace {
  uint32_t cells[2][4608];  // where a cell's list lies in `entries`; 0 until it is made
  uint16_t entries[1 << 17];
};

// The stage: with tiles on, 256 + the chosen entry into `tilePlane` for every
// dot of a tiled block that lies near its block mean, 0 for the block's other
// dots; blocks not tiled are not written. With tiles off nothing is written.
void FillTiles(const TileFillInput& input, TileFillSpace& space, DotPlane& tilePlane,
               VectorLevel level = BestVectorLevel());

// The AVX2 kernel of the stage, for tiles on.
void FillTilesAvx2(const TileFillInput& input, TileFillSpace& space, DotPlane& tilePlane);

}  // namespace pixolo
