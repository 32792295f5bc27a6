#include "engine/tile_fill.h"

#include <cmath>

namespace pixolo {

int32_t PairThresholdFor(int32_t colourCount) {
  return static_cast<int32_t>(362.03867136 / std::sqrt(static_cast<double>(colourCount)));
}

void FillTiles(const TileFillInput& input, TileFillSpace& space, DotPlane& tilePlane,
               VectorLevel level) {
  if (!input.tiles) return;
  KernelsFor(level).fillTiles(input, space, tilePlane);
}

}  // namespace pixolo
