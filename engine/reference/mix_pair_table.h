// The mix-pair table written plainly: one reference pair after another and,
// within it, one candidate pair after another, each test seeing the flags as
// the candidates before it left them. The yardstick of the engine's table,
// which takes each reference's candidates all at once.
#pragma once

#include <cstdint>

#include "engine/planes.h"

namespace pixolo::reference {

// As pixolo::BuildMixPairTable.
void BuildMixPairTable(const Palette& palette, int32_t colourCount, MixPairTable& mixPairTable);

}  // namespace pixolo::reference
