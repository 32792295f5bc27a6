// The palette of method E: the picture's colours clustered in Oklab.
//
// The picture's dots are counted into bins of 32 x 32 x 32 colours (5 bits
// of each 8-bit channel); each bin that holds dots stands for the mean of its
// dots, weighted by their count. The entries are then found by k-means over
// the bins, with every centre snapped to the nearest of the 512 cube colours
// after each update, so that the clusters are formed around colours the MSX
// can show:
//
// - start: the fixed entries (black as entry 0 with colour 0 black), then,
//   while entries are missing, the bin whose weight times squared distance
//   to the nearest entry so far is largest (the lowest bin among equals);
// - update: every bin goes to its nearest entry, every free entry moves to
//   the weighted mean of its bins and is snapped; an entry without bins
//   stays; until nothing moves, at most kPerceptualPasses times;
// - with 4 entries or fewer (the GRAPHIC 5 pages), each free entry then
//   moves to a neighbouring cube colour while that lowers the cost of the
//   colours the palette shows with the mixes neighbouring dots make (half and
//   half and a quarter of one entry, in linear light, each with a part of
//   its entries' squared distance for its grain);
// - with white forced and none found, the free entry nearest to white
//   becomes white, is fixed, and the update runs again;
// - order: the fixed black entry first, then the others from dark to light
//   (by Oklab L, then by cube colour).
//
// All arithmetic is on whole numbers; among equal distances the lowest
// entry or cube colour wins.
#pragma once

#include <array>
#include <cstdint>

#include "engine/perceptual_colour.h"
#include "engine/planes.h"

namespace pixolo {

inline constexpr int32_t kPerceptualBins = 32 * 32 * 32;
inline constexpr int32_t kPerceptualPasses = 16;

// Working space of the stage.
struct PerceptualPaletteSpace {
  // Per bin: dot count and the sums of the dots' red, green and blue.
  std::array<std::array<int32_t, 4>, kPerceptualBins> bins;
  // The bins that hold dots, in increasing order: their Oklab mean colour
  // and weight; binCount of them.
  std::array<OklabColour, kPerceptualBins> binColour;
  std::array<int32_t, kPerceptualBins> binWeight;
  std::array<uint8_t, kPerceptualBins> binEntry;  // nearest entry in the last update
  // Per bin, while one entry of a small palette is tried at other colours:
  // the cost of the nearest shown colour that does not involve that entry.
  std::array<int32_t, kPerceptualBins> binRest;
  int32_t binCount;
};

struct PerceptualPaletteOptions {
  int32_t colourCount;   // 2..16; the entries after it are black
  bool colourZeroBlack;  // entry 0 is black and does not move
  bool forceWhite;       // put white into the palette when the clusters found none
};

// The stage: reads the red, green and blue of the picture's dots in
// `workGrid` (the `size` top-left ones) and writes every entry of `palette`.
// Returns the update passes run.
int32_t SearchPerceptualPalette(const WorkGrid& workGrid, PictureSize size,
                                const PerceptualPaletteOptions& options,
                                PerceptualPaletteSpace& space, Palette& palette);

// The cube colour nearest in Oklab to `colour` (the lowest among equals).
int32_t NearestCubeColour(const PerceptualTables& tables, const OklabColour& colour);

}  // namespace pixolo
