// The GRAPHIC 5 page images: MSX-BASIC BSAVE files of one display page's
// video memory, ".S60" for the even lines and, interlaced, ".S61" for the odd.
#pragma once

#include "outputs/output_writer.h"

namespace pixolo {

inline constexpr int kPageImageSize = 30351;

// base + ".S60" and, when interlaced, base + ".S61", made from the
// IndexPlane and the first four palette entries. Both pages are built before
// either is staged, so the two files always come from the same conversion.
extern const OutputWriter kPageImageWriter;

}  // namespace pixolo
