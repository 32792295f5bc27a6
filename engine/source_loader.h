// Reading the source bitmap: the extension rule, the acceptance rules, the
// unpacking into the work grid and the two bitmap headers.
#pragma once

#include <string>

#include "engine/planes.h"

namespace pixolo {

class ScratchPool;

// The stage: reads the bitmap file named by `entry` (blanks at its end
// removed) into a block of `pool` and checks it against the acceptance rules,
// whose height limit `interlace` sets. An accepted picture's dots go into the
// red, green and blue of `workGrid`, its header into those of `previewBitmap`
// and `checkBitmap`, and its size into `size`. Returns "" then, otherwise the
// message of the first rule that failed, with `size` 0 x 0. The planes are
// expected cleared.
std::string LoadSource(const std::string& entry, bool interlace, ScratchPool& pool, PictureSize& size,
                       WorkGrid& workGrid, BitmapBuffer& previewBitmap, BitmapBuffer& checkBitmap);

}  // namespace pixolo
