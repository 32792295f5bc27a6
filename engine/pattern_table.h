// The ordered-dither patterns of the tile fill.
#pragma once

#include "engine/planes.h"

namespace pixolo {

// The stage: writes the patterns of the mode into `patternTable`, 17 levels of
// 4 x 4 cells interlaced; 9 levels of 4 x 2 cells otherwise, the other cells
// and levels left as they are.
void BuildPatternTable(bool interlace, PatternTable& patternTable);

}  // namespace pixolo
