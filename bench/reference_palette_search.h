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

// Searches the palette for `histogram` (weights by cube colour) with
// `distanceTable`, reading colourCount, colourZeroBlack and forceWhite from
// `settings`. Every trial colour of every entry search is costed in full
// (up to the early cut at the best cost so far).
PaletteSearchResult SearchPalette(const int32_t (&histogram)[kCubeColours],
                                  const int32_t (&distanceTable)[kCubeColours][kCubeColours],
                                  const ConversionSettings& settings);

}  // namespace pixolo::reference
