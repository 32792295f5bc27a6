// The palette search written plainly, trial by trial and bin by bin: the
// yardstick that the engine's own search is measured and checked against.
#pragma once

#include <array>
#include <cstdint>

#include "engine/image_converter.h"

namespace pixolo::reference {

struct PaletteSearchResult {
  std::array<std::array<int32_t, 3>, kPaletteEntries> levels{};
  int32_t firstSearchPasses = 0;
  int32_t secondSearchPasses = 0;  // 0 when the forced-white search did not run
};

// Which bins a trial's cost visits.
enum class BinVisit {
  kEvery,      // all 512 bins in order, empty ones included
  kSkipEmpty,  // only the bins of non-zero weight (they add nothing else)
};

// Searches the palette for `histogram` (weights by cube colour) with
// `distanceTable`, reading colourCount, colourZeroBlack and forceWhite from
// `settings`. Every trial colour of every entry search is costed in full
// (up to the early cut at the best cost so far). Both kinds of visit give the
// same palette and pass counts; skipping empty bins is only faster.
PaletteSearchResult SearchPalette(const int32_t (&histogram)[kCubeColours],
                                  const int32_t (&distanceTable)[kCubeColours][kCubeColours],
                                  const ConversionSettings& settings,
                                  BinVisit visit = BinVisit::kEvery);

}  // namespace pixolo::reference
