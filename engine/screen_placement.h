// Placing a converted picture on the screen. The stages work on the picture
// at the top left of their planes, in its own dots and lines; a picture that
// stands elsewhere on the screen is moved there, in the index plane and the
// preview, once it is converted. Its colour statistics, its pairs and its
// tile blocks are thus those of the same picture at the top left, and only
// its place differs.
#pragma once

#include <cstdint>

#include "engine/planes.h"

namespace pixolo {

// `placement` kept on the screen for a picture of `size`: no side before the
// screen's first column or line, none past its last (512 dots; 424 lines
// interlaced, 212 not).
ScreenPlacement KeptOnScreen(ScreenPlacement placement, PictureSize size, bool interlace);

// Moves the picture of `size`, converted at the top left of `indexPlane` and
// of `previewBitmap`'s pixels (every line on two display rows without
// interlace), to KeptOnScreen(placement). Where the picture was and no longer
// is, the index plane gets index 0 and the preview black, as everywhere
// outside a picture. `checkBitmap`'s header then describes the whole screen
// (512 dots by 424 or 212 lines), so that the check bitmap shows it all.
// Returns the placement used.
ScreenPlacement PlaceOnScreen(ScreenPlacement placement, PictureSize size, bool interlace,
                              IndexPlane& indexPlane, BitmapBuffer& previewBitmap,
                              BitmapBuffer& checkBitmap);

}  // namespace pixolo
