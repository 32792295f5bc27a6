// Which pairs of palette entries the tile fill may mix at every level.
//
// Every ordered pair (a, b) of the 16 entries starts flagged. The pairs of
// used entries i < j are taken in turn as references; a flagged pair whose
// colour difference reaches strictly beyond the reference's in every channel
// and in the same direction loses its flag, and the reference, being the
// narrower pair, is flagged. A pair without its flag may then be mixed only at
// the middle levels (the checkerboards).
#pragma once

#include <cstdint>

#include "engine/planes.h"

namespace pixolo {

// The stage: reads the rgb8 colours of all 16 entries of `palette` (those
// past `colourCount` black) and writes every flag of `mixPairTable`.
void BuildMixPairTable(const Palette& palette, int32_t colourCount, MixPairTable& mixPairTable);

}  // namespace pixolo
