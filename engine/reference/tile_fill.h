// The tile fill written plainly, block by block and candidate by candidate
// as the rule reads (engine/tile_fill.h): the engine's scalar kernel, and the
// yardstick of its AVX2 filler.
#pragma once

#include <cstdint>

#include "engine/tile_fill.h"

namespace pixolo::reference {

// The first candidate of least squared error between its mix for `divisor`
// and `target`.
MixCandidate BestMix(const TileFillInput& input, const TileBlocks& blocks,
                     const int32_t (&target)[3], int32_t divisor);

// As pixolo::FillTiles.
void FillTiles(const TileFillInput& input, DotPlane& tilePlane);

}  // namespace pixolo::reference
