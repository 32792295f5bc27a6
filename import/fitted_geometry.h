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

// The left column and the top line of a picture on the screen, in its own
// dots and lines.
struct FittedPlacement {
  int32_t left = 0;
  int32_t top = 0;
  friend constexpr bool operator==(const FittedPlacement&, const FittedPlacement&) = default;
};

// Where a fitted picture of `size` stands on the screen: centred, its left
// column rounded down to a whole byte of `dotsPerByte` dots of the page
// images, and its top line rounded down to a whole line; interlaced, to an
// even line, so that the picture's even lines stay on the even page (.S60)
// and its odd lines on the odd one, as at the top left: each page is then the
// top-left picture's page moved down and right. A picture that covers the
// screen stands at (0, 0).
FittedPlacement CentredPlacement(FittedSize size, bool interlace, int32_t dotsPerByte);

// CentredPlacement for an imported picture, of the size its bitmap file's
// header gives.
FittedPlacement CentredPlacement(const ImportedBitmap& picture, bool interlace,
                                 int32_t dotsPerByte);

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
