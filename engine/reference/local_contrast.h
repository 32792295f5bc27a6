// The local contrast stage written plainly, dot by dot as the measure is
// defined: the engine's scalar kernel and the yardstick of its AVX2 kernel.
#pragma once

#include "engine/planes.h"

namespace pixolo::reference {

// As pixolo::MeasureContrast: the contrast component of every dot of
// `workGrid`, and its carry weight into `carryWeightPlane`.
void MeasureContrast(PictureSize size, bool intermediateColours, WorkGrid& workGrid,
                     DotPlane& carryWeightPlane);

}  // namespace pixolo::reference
