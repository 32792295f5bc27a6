// The pair quantiser written plainly, pair by pair as the rule reads: the
// engine's scalar kernel, and the yardstick of its AVX2 kernel.
#pragma once

#include <cstdint>

#include "engine/pair_quantiser.h"

namespace pixolo::reference {

// The palette entry below `count` nearest to (r, g, b) in squared RGB
// distance; on a tie the lowest index.
int32_t NearestEntry(const Palette& palette, int32_t count, int32_t r, int32_t g, int32_t b);

// As pixolo::QuantisePairs.
void QuantisePairs(const PairQuantiserInput& input, IndexPlane& indexPlane);

// The pairs of source row `row` from column `firstColumn` (even) on.
void QuantiseRow(const PairQuantiserInput& input, int32_t row, int32_t firstColumn,
                 IndexPlane& indexPlane);

}  // namespace pixolo::reference
