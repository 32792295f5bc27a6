// Where a picture goes on the MSX2 screen. The screen is 512 x 424 display
// units whatever the interlace setting: interlaced, a dot is one unit wide
// and one tall; not interlaced, a line (212 of them) is two units tall. A
// picture's own pixels are taken to be square.
#pragma once

#include <cstdint>

#include "import/picture_import.h"

namespace pixolo {

struct FittedSize {
  int32_t width = 0;  // dots, a multiple of 4, 8..512
  int32_t lines = 0;  // 8..424 interlaced, 8..212 not
};

// The size of the converted picture for a picture of `width` x `height`
// pixels. kFit: the largest size that fits the screen with the picture's
// shape (the width rounded down to a multiple of 4, the lines then following
// the width); kFill: the whole screen. Never below 8 x 8.
FittedSize FitToScreen(int64_t width, int64_t height, ResizeMode mode, bool interlace);

// A part of a picture, in whole pixels.
struct PixelRect {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
};

// The part of a `width` x `height` picture that is shown. kFit: all of it;
// kFill: the largest centred part with the screen's shape (512 : 424).
PixelRect ShownPart(int64_t width, int64_t height, ResizeMode mode);

}  // namespace pixolo
